/*
 * Sets the progress maximum to `end`, then runs find_kind_positions, moving the progress line to
 * each offset the pass reports, and returns the positions found.
 */
#include "find_kinds_showing_progress.h"

namespace command_line {

std::vector<carving::KindPosition> find_kinds_showing_progress(
    const carving::FileDescriptor& data, const std::vector<carving::CarveKind>& kinds,
    const carving::KindSearch& search, std::uint64_t end, TerminalProgress& progress) {
    progress.set_maximum(end);
    return carving::find_kind_positions(data, kinds, search, [&progress](std::uint64_t offset) {
        progress.set_position(offset, offset);
    });
}

}  // namespace command_line
