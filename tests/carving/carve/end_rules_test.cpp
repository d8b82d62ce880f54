/*
 * Tests PieceEnds over a fixed data file. Each parameter row chooses whether to add the
 * RIFF-length rule and a --max-size limit, then ends one piece from its start and the next
 * position. The row gives the expected end, the reason and the warnings. Rows cover a plain end at
 * the next position, a RIFF header that sets the end, a missing or truncated header, and a size
 * cut applied after the RIFF rule.
 */
#include "carving/carve/end_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_fields.h"
#include "carving/carve/piece_end.h"
#include "scratch_directory.h"
#include "test_files.h"

namespace carving {
namespace {

using test_files::little;

// 10 bytes of junk, a RIFF file of 24 bytes at 10, junk up to 60, and a
// RIFF whose header gives 100 bytes at 60 of which the file holds 30.
const std::string kData = std::string(10, 'j') + "RIFF" + little(16, 4) + "WAVE" +
                          std::string(12, 'd') + std::string(26, 'j') + "RIFF" + little(92, 4) +
                          "WAVE" + std::string(18, 'd');

// One row of the parameter table.
struct EndCase {
    const char* name;
    // Offset in kData where the piece begins.
    std::uint64_t start;
    std::uint64_t next;  // where the next line ends the piece
    // Whether end_at_riff_length is added to the rules.
    bool riff;
    // The --max-size limit in bytes, or none.
    std::optional<std::uint64_t> most;
    // Expected end offset, reason string and warnings.
    std::uint64_t end;
    const char* reason;
    std::vector<std::string> warnings;
    // Lets gtest print a failing row by its name instead of dumping its bytes.
    friend void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }
};

class EndRules : public ::testing::TestWithParam<EndCase> {
  protected:
    // Every test writes a fresh copy of kData before it opens the file.
    void SetUp() override { test_files::write_file(path, kData); }

    test_files::ScratchDirectory scratch;
    // Declared after `scratch`, so members initialise in that order and `scratch` exists when its
    // path is taken.
    const std::string path = scratch.path("data.bin");
};

TEST_P(EndRules, EndThePieceWhereTheRulesSay) {
    const EndCase& c = GetParam();
    PieceEnds ends;
    if (c.riff) {
        ends.add(end_at_riff_length());
    }
    if (c.most) {
        ends.add(end_at_most(*c.most, "--max-size"));
    }
    const FileDescriptor file =
        FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
    const PieceData data(file);
    // The third field of PieceRange is not used by any check here.
    const PieceEnding ending = ends.end_of(PieceRange{c.start, c.next, "x"}, data);
    EXPECT_EQ(ending.end, c.end);
    EXPECT_EQ(ending.reason, c.reason);
    EXPECT_EQ(ending.warnings, c.warnings);
}

// Warning expected wherever the piece's start holds no readable RIFF-family size.
const std::string kNoHeader =
    "starts with no RIFF, RIFX, RF64 or BW64 header whose size can be read; it ends at the next "
    "position";

// Worked numbers over kData. The RIFF at 10 holds 16 + 8 = 24 bytes, so it ends at 34, even past a
// next position of 20. The RIFF at 60 claims 92 + 8 = 100 bytes, but only 30 remain up to the
// file's end at 90, so it ends at 90 with a warning. A 20-byte limit on 10..60 (50 bytes) cuts at
// 30. A piece of exactly 20 bytes keeps "next" with no warning. A 16-byte limit cuts the 24-byte
// RIFF at 26.
INSTANTIATE_TEST_SUITE_P(
    Pieces, EndRules,
    ::testing::Values(
        EndCase{"NoRuleEndsAtTheNextLine", 10, 60, false, {}, 60, "next", {}},
        EndCase{"RiffEndsWhereItsHeaderSays", 10, 60, true, {}, 34, "riff", {}},
        EndCase{"RiffMayReachPastTheNextLine", 10, 20, true, {}, 34, "riff", {}},
        EndCase{"NoHeaderKeepsTheNextLine", 0, 10, true, {}, 10, "next", {kNoHeader}},
        EndCase{"NoHeaderPastTheEnd", 90, 95, true, {}, 95, "next", {kNoHeader}},
        EndCase{"TruncatedRiffEndsWithTheFile",
                60,
                90,
                true,
                {},
                90,
                "file-end",
                {"is truncated: its header gives 100 bytes, the data file holds 30 from its "
                 "start"}},
        EndCase{"MostBytesCutsALongerPiece",
                10,
                60,
                false,
                20,
                30,
                "max-size",
                {"is cut at 20 bytes (--max-size); it would have held 50"}},
        EndCase{"MostBytesKeepsAPieceOfThatLength", 10, 30, false, 20, 30, "next", {}},
        EndCase{"MostBytesAppliesAfterRiff",
                10,
                60,
                true,
                16,
                26,
                "max-size",
                {"is cut at 16 bytes (--max-size); it would have held 24"}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace carving
