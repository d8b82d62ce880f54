#pragma once

#include <cstdint>
#include <vector>

#include "carving/carve/carve_positions.h"
#include "terminal_progress.h"

namespace command_line {

// Every position of `kinds` in `data`, as carving::find_kind_positions finds
// them, with `progress` showing how far the pass has come of `end` bytes.
std::vector<carving::KindPosition> find_kinds_showing_progress(
    const carving::FileDescriptor& data, const std::vector<carving::CarveKind>& kinds,
    const carving::KindSearch& search, std::uint64_t end, TerminalProgress& progress);

}  // namespace command_line
