/*
 * Opens find's data file, then the list writer when a list file is named; committing first flushes
 * standard output, then puts the list in place.
 */
#include "find_command_files.h"

#include "standard_output.h"

namespace command_line {

FindCommandFiles::FindCommandFiles(const FindOptions& options)
    : data(carving::open_data_file(options.data_file)) {
    if (!options.list_file.empty()) {
        list.emplace(options.list_file, options.data_file);
    }
}

void FindCommandFiles::commit_list() {
    if (list) {
        // Everything already printed reaches standard output before the list file is put in place.
        StandardOutput::get().flush();
        list->commit();
    }
}

}  // namespace command_line
