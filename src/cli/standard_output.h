#pragma once

#include <string_view>

#include "carving/position_list.h"

namespace command_line {

// Writes text and a line break to standard output.
void print_line(std::string_view text);

// Every line of the list, in order, each as print_line.
void print_lines(const carving::PositionList& list);

// Hands everything printed so far on; throws carving::Error when standard
// output refused any of it (a full disk, a closed pipe).
void flush_standard_output();

}  // namespace command_line
