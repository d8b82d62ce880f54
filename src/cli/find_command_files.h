#pragma once

#include <cstdint>
#include <optional>

#include "carving/files/file_descriptor.h"
#include "carving/lists/list_file_writer.h"
#include "commands.h"

namespace command_line {

// The files find works on: the data file it searches (unlike the window's
// Find, one that cannot be opened is an error), then the list file it
// writes, when one is named, which is refused before a byte is written when
// it is the data file itself.
struct FindCommandFiles {
    explicit FindCommandFiles(const FindOptions& options);

    // Adds a line to the list, if any.
    void add_to_list(std::int64_t position) {
        if (list) {
            list->append_number(position);
        }
    }
    // Puts the list, if any, in the old one's place: called once the whole
    // command has succeeded and every line printed has reached standard output.
    void commit_list();

    carving::FileDescriptor data;
    std::optional<carving::ListFileWriter> list;
};

}  // namespace command_line
