#pragma once

#include <cstdint>
#include <vector>

#include "carving/carve/kind_positions.h"
#include "carving/carve/piece_plan.h"

namespace carving {

// Takes the planned pieces of a stream, in ascending order of start.
class PieceSink {
  public:
    virtual ~PieceSink() = default;
    virtual void take(const PlannedPiece& piece) = 0;
};

// Turns the positions of a scan into planned pieces as they come: a piece is
// planned as soon as the next position after its own is known (the end of
// the search for the last ones), so that nothing but the positions of one
// offset waits. Positions come in ascending order (scan_kind_positions).
class PieceStream final : public KindPositionSink {
  public:
    // `end`: where the last pieces' next position lies.
    PieceStream(PiecePlanner& planner, std::uint64_t end, PieceSink& sink)
        : planner_(planner), end_(end), sink_(sink) {}

    void take(const KindPosition& at) override;
    // When the scan was not complete, the next position of the last pieces
    // is not known: only those whose rule finds their end are planned.
    void scan_ended(bool complete) override;

  private:
    void plan_waiting(std::optional<std::uint64_t> next);

    PiecePlanner& planner_;
    std::uint64_t end_;
    PieceSink& sink_;
    std::vector<KindPosition> waiting_;  // all at one position
};

}  // namespace carving
