/*
 * Reads a position list file whole and prints each of its lines, in order, to the buffered
 * standard output.
 */
#include "carving/lists/list_file_reader.h"
#include "carving/lists/position_list.h"
#include "commands.h"
#include "standard_output.h"

namespace command_line {

void run_list(const std::string& list_file) {
    const carving::PositionList list = carving::read_list_file(list_file);
    for (std::size_t i = 0; i < list.count(); ++i) {
        print_line(list.line(i));
    }
}

}  // namespace command_line
