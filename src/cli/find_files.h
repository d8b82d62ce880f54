#pragma once

#include <optional>

#include "carving/files/file_descriptor.h"
#include "carving/lists/list_file_writer.h"
#include "commands.h"

namespace command_line {

// What find opens before it searches: the data file (unlike the window's
// Find, one that cannot be opened is an error), then the list file, when one
// is named, which is refused before a byte is written when it is the data
// file itself.
struct FindFiles {
    explicit FindFiles(const FindOptions& options);

    // Puts the list, if any, in the old one's place: called once the whole
    // command has succeeded and every line printed has reached standard output.
    void commit_list();

    carving::FileDescriptor data;
    std::optional<carving::ListFileWriter> list;
};

}  // namespace command_line
