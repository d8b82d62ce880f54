/*
 * Checks PiecePlanner, which decides where a carved piece that starts at a found heading ends:
 * where its kind's rule reads the end from the data, or else at the next found position, cut short
 * by the data file's end, by --max-size or by the kind's max=. kData holds three RIFF pieces among
 * junk, read through a MemorySource. Each table row plans one piece from it and compares its end,
 * reason, structure and warnings. A second test weighs a kind's max= against the limit, and checks
 * that a last-footer end with no limit is refused when the planner is made.
 */
#include "carving/carve/piece_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_fields.h"
#include "carving/files/error.h"

namespace carving {
namespace {

using test_files::bytes_of;
using test_files::little;

// Builds a RIFF header whose size field counts the bytes after the first eight, so riff(16) with
// twelve bytes of chunks is a piece of 24 bytes.
std::string riff(std::uint32_t size, const std::string& chunks) {
    return "RIFF" + little(size, 4) + "WAVE" + chunks;
}

// Junk up to 10; at 10 a RIFF of 24 bytes that checks out; junk up to 40; at
// 40 a RIFF of 24 bytes whose chunk list overruns its size; junk up to 70; at
// 70 a RIFF whose header gives 100 bytes of which the data holds 30.
const std::string kData = std::string(10, 'j') + riff(16, "fmt " + little(4, 4) + "abcd") +
                          std::string(6, 'j') + riff(16, "fmt " + little(9, 4) + "abcd") +
                          std::string(6, 'j') + riff(92, "data" + little(84, 4) + "0123456789");
constexpr std::uint64_t kSize = 100;

const std::string kNoHeader =
    "has no end by its rule (no RIFF, RIFX, RF64 or BW64 header whose size can be read); it "
    "ends at the next position";

// One row of the table: riff picks the built-in wav kind, whose rule reads the RIFF header, over a
// heading-only kind that ends at the next position; next and most hold the next found position and
// the --max-size limit, and either may be absent.
struct PlanCase {
    const char* name;
    std::uint64_t start;
    std::optional<std::uint64_t> next;
    bool riff;
    std::optional<std::uint64_t> most;
    // Nothing: the piece cannot be planned without its next position.
    std::optional<std::uint64_t> end;
    const char* reason;
    Structure structure;
    std::vector<std::string> warnings;
    friend void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }
};

class PiecePlans : public ::testing::TestWithParam<PlanCase> {};

// The one policy of where a piece ends, whichever command cuts it.
TEST_P(PiecePlans, EndWhereThePolicySays) {
    // Every offset in the table rests on this layout of 100 bytes.
    ASSERT_EQ(kData.size(), kSize);
    const PlanCase& c = GetParam();
    MemorySource source(bytes_of(kData));
    const std::vector<CarveKind> kinds{c.riff ? parse_kind("wav")
                                              : parse_kind("heading=RIFF,ext=.wav")};
    PiecePlanner planner(kinds, source,
                         c.most ? std::optional(SizeLimit{*c.most, "--max-size"}) : std::nullopt);
    // The position's last field is the index 0 into kinds, the only kind given.
    const std::optional<PlannedPiece> piece = planner.plan({c.start, c.start + 8, 0}, c.next);
    // No expected end means plan must give nothing, as when the end depends on a next position not
    // yet known.
    ASSERT_EQ(piece.has_value(), c.end.has_value());
    if (!piece) {
        return;
    }
    EXPECT_EQ(piece->start, c.start);
    EXPECT_EQ(piece->end, *c.end);
    EXPECT_EQ(piece->reason, c.reason);
    EXPECT_EQ(piece->structure, c.structure);
    EXPECT_EQ(piece->warnings, c.warnings);
}

constexpr auto kChecked = Structure::checked;
constexpr auto kBroken = Structure::broken;
constexpr auto kUnchecked = Structure::unchecked;

// Worked through: at 10 the wav rule reads 16 + 8 = 24 bytes and ends at 34, even when next is 20;
// --max-size 20 cuts 10..40 at 30, while 10..30 already holds 20 bytes and keeps the reason next;
// a start of 70 with next 120 holds only the 30 bytes before the data's end at 100.
INSTANTIATE_TEST_SUITE_P(
    Pieces, PiecePlans,
    ::testing::Values(
        PlanCase{"NextEndsAtTheNextPosition", 10, 40, false, {}, 40, "next", kUnchecked, {}},
        PlanCase{"ARuleEndsWhereTheFileSays", 10, 40, true, {}, 34, "riff", kChecked, {}},
        PlanCase{"ARuleMayReachPastTheNextPosition", 10, 20, true, {}, 34, "riff", kChecked, {}},
        PlanCase{"ARuleNeedsNoNextPosition", 10, {}, true, {}, 34, "riff", kChecked, {}},
        PlanCase{"NextNeedsTheNextPosition", 10, {}, false, {}, {}, "", kUnchecked, {}},
        PlanCase{
            "NoHeaderEndsAtTheNextPosition", 0, 10, true, {}, 10, "next", kBroken, {kNoHeader}},
        PlanCase{"ABrokenStructureEndsAtTheNextPosition",
                 40,
                 70,
                 true,
                 {},
                 70,
                 "next",
                 kBroken,
                 {"does not check out: its chunk list does not end where its header says; it "
                  "ends at the next position"}},
        PlanCase{"ABrokenStructureWithoutNextPositionWaits", 40, {}, true, {}, {}, "", kBroken, {}},
        PlanCase{"ATruncatedFileEndsAtTheNextPosition",
                 70,
                 kSize,
                 true,
                 {},
                 kSize,
                 "next",
                 Structure::truncated,
                 {"is truncated: its header gives 100 bytes, the data file holds 30 from its "
                  "start; it ends at the next position"}},
        PlanCase{"ANextPositionPastTheDataFileEndsWithIt",
                 70,
                 120,
                 false,
                 {},
                 kSize,
                 "file-end",
                 kUnchecked,
                 {"holds 30 of its 50 bytes: the data file ended first"}},
        PlanCase{"AStartPastTheDataFileIsEmpty",
                 110,
                 120,
                 false,
                 {},
                 110,
                 "file-end",
                 kUnchecked,
                 {"holds 0 of its 10 bytes: the data file ended first"}},
        PlanCase{"TheLimitCutsALongerPiece",
                 10,
                 40,
                 false,
                 20,
                 30,
                 "max-size",
                 kUnchecked,
                 {"is cut at 20 bytes (--max-size); it would have held 30"}},
        PlanCase{"TheLimitKeepsAPieceOfItsLength", 10, 30, false, 20, 30, "next", kUnchecked, {}},
        PlanCase{"TheLimitCutsARulesEndToo",
                 10,
                 40,
                 true,
                 16,
                 26,
                 "max-size",
                 kChecked,
                 {"is cut at 16 bytes (--max-size); it would have held 24"}}),
    [](const auto& row) { return std::string(row.param.name); });

// A kind's max= cuts as --max-size does, the smaller of the two winning; the
// last footer is looked for within it.
TEST(PiecePlanner, TheSmallerOfTheKindsMaxAndTheLimitCuts) {
    MemorySource source(bytes_of(kData));
    const struct {
        const char* kind;
        std::optional<std::uint64_t> most;
        std::uint64_t end;
        std::vector<std::string> warnings;
    } cases[] = {
        {"heading=RIFF,ext=.wav,max=15",
         20,
         25,
         {"is cut at 15 bytes (max= of the kind wav); it would have held 30"}},
        {"heading=RIFF,ext=.wav,max=25",
         20,
         30,
         {"is cut at 20 bytes (--max-size); it would have held 30"}},
        {"heading=RIFF,ext=.wav,max=15",
         {},
         25,
         {"is cut at 15 bytes (max= of the kind wav); it would have held 30"}},
        {"heading=RIFF,ext=.wav,max=30", {}, 40, {}},
        // The next "RIFF", at 40, is the last footer within 34 bytes of 10.
        {"heading=RIFF,ext=.wav,max=34,end=last:52494646", {}, 44, {}},
        {"heading=RIFF,ext=.wav,end=last:52494646", 34, 44, {}},
    };
    for (const auto& c : cases) {
        const std::vector<CarveKind> kinds{parse_kind(c.kind)};
        PiecePlanner planner(
            kinds, source, c.most ? std::optional(SizeLimit{*c.most, "--max-size"}) : std::nullopt);
        // Each case plans the piece at 10 with its next position at 40, which gives 30 bytes by
        // next alone.
        const std::optional<PlannedPiece> piece = planner.plan({10, 10, 0}, 40);
        ASSERT_TRUE(piece) << c.kind;
        EXPECT_EQ(piece->end, c.end) << c.kind;
        EXPECT_EQ(piece->warnings, c.warnings) << c.kind;
    }
    // This kind has an end=last footer but neither max= nor a limit, so making the planner itself
    // throws; its message names the kind bin.
    const std::vector<CarveKind> unbounded{parse_kind("heading=RIFF,end=last:52494646")};
    try {
        PiecePlanner planner(unbounded, source, std::nullopt);
        ADD_FAILURE() << "a last footer without a limit was taken";
    } catch (const Error& failure) {
        EXPECT_STREQ(failure.what(),
                     "The kind bin ends at the last footer within its largest size: give it "
                     "max=N, or give --max-size");
    }
}

}  // namespace
}  // namespace carving
