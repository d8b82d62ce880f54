/*
 * Holds the positions found at one offset until a later offset arrives, then plans each of them
 * with that offset as its next position and hands the pieces to the sink. scan_ended plans the
 * last group.
 */
#include "carving/carve/piece_stream.h"

namespace carving {

void PieceStream::take(const KindPosition& at) {
    if (!waiting_.empty() && waiting_.front().position != at.position) {
        plan_waiting(at.position);
    }
    waiting_.push_back(at);
}

void PieceStream::scan_ended(bool complete) {
    plan_waiting(complete ? std::optional(end_) : std::nullopt);
}

void PieceStream::plan_waiting(std::optional<std::uint64_t> next) {
    // Taken out first: what the sink throws leaves nothing to plan twice.
    const std::vector<KindPosition> planned = std::move(waiting_);
    waiting_.clear();
    for (const KindPosition& at : planned) {
        if (const std::optional<PlannedPiece> piece = planner_.plan(at, next)) {
            sink_.take(*piece);
        }
    }
}

}  // namespace carving
