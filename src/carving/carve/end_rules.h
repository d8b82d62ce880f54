#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "carving/carve/piece_end.h"

namespace carving {

// Ends a piece that starts with a RIFF, RIFX, RF64 or BW64 header where that
// header says its file ends (walk_riff), reason "riff". Where the header
// reaches past the data file, the piece ends with the file, reason
// "file-end", and a warning says it is truncated. A piece with no readable
// header keeps its end, with a warning.
std::unique_ptr<EndRule> end_at_riff_length();

// Cuts a piece longer than `most` bytes at that length, reason "max-size",
// with a warning that names the limit as `limit_name` ("--max-size").
std::unique_ptr<EndRule> end_at_most(std::uint64_t most, std::string limit_name);

}  // namespace carving
