#include "carving/carve/piece_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace carving {
namespace {

struct Planned final : PieceSink {
    void take(const PlannedPiece& piece) override {
        pieces.push_back({piece.start, piece.end, piece.kind});
    }
    std::vector<KindPosition> pieces;  // start, end, kind
};

// A piece is planned once the next position after its own comes; the kinds
// at one position share it; the last ones end at the search's end, or, when
// the scan stopped early, only where their rule says.
TEST(PieceStream, PlansEachPieceOnceItsNextPositionIsKnown) {
    const std::string bytes(100, '.');
    MemorySource source(std::as_bytes(std::span(bytes.data(), bytes.size())));
    const std::vector<CarveKind> kinds{parse_kind("heading=AAAA,ext=.a"),
                                       parse_kind("heading=BBBB,ext=.b,end=fixed:5")};
    PiecePlanner planner(kinds, source, std::nullopt);
    Planned planned;
    PieceStream stream(planner, 90, planned);
    stream.take({10, 10, 0});
    stream.take({10, 10, 1});
    EXPECT_TRUE(planned.pieces.empty());
    stream.take({30, 30, 0});
    EXPECT_EQ(planned.pieces, (std::vector<KindPosition>{{10, 30, 0}, {10, 15, 1}}));
    stream.scan_ended(true);
    EXPECT_EQ(planned.pieces.back(), (KindPosition{30, 90, 0}));

    Planned stopped;
    PieceStream early(planner, 90, stopped);
    early.take({40, 40, 0});
    early.take({40, 40, 1});
    early.scan_ended(false);
    EXPECT_EQ(stopped.pieces, (std::vector<KindPosition>{{40, 45, 1}}));
}

}  // namespace
}  // namespace carving
