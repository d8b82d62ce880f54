/*
 * Tests find_kind_positions end to end: each case writes the bytes to a scratch file, opens it and
 * compares the positions found for a list of kinds. Each expected triple is the corrected start,
 * the heading's offset and the index of the kind that matched. The first case shows the numbers:
 * kind 0's BBBB at 8 with correction -4 gives {4, 8, 0}. Where two kinds share a heading, only the
 * lower index appears. A KindSearch narrows which starts are kept by a range and an alignment.
 */
#include "carving/carve/carve_positions.h"

#include <gtest/gtest.h>

#include <string>

#include "scratch_directory.h"
#include "test_files.h"

namespace carving {
namespace {

// Runs the search over a file holding exactly `bytes`, with the default search when none is given
// and an empty last argument.
std::vector<KindPosition> positions_in(const std::string& bytes,
                                       const std::vector<CarveKind>& kinds,
                                       const KindSearch& search = {}) {
    test_files::ScratchDirectory scratch;
    test_files::write_file(scratch.path("data.bin"), bytes);
    const auto file =
        FileDescriptor::open_for_reading(scratch.path("data.bin"), AcceptedFiles::regular_files);
    return find_kind_positions(file, kinds, search, {});
}

TEST(FindKindPositions, MergesTheKindsByPositionOnePassOverTheFile) {
    const std::vector<CarveKind> kinds{parse_kind("heading=BBBB,correction=-4,ext=.b"),
                                       parse_kind("heading=AAAA,ext=.a"),
                                       parse_kind("heading=AAAA,ext=.a,name=again")};
    // Headings: AAAA at 2 and 14, BBBB at 8. The AAAA at 14 needs only four bytes, so the trailing
    // "BB" does not matter.
    const std::string bytes = "..AAAA..BBBB..AAAABB";
    EXPECT_EQ(positions_in(bytes, kinds),
              (std::vector<KindPosition>{{2, 2, 1}, {4, 8, 0}, {14, 14, 1}}));
    // Only start 4 lies in the range. Start 2 is below 3, and start 14 is not kept at a `to` of
    // 14.
    EXPECT_EQ(positions_in(bytes, kinds, {.from = 3, .to = 14, .align = 1}),
              (std::vector<KindPosition>{{4, 8, 0}}));
    // With an alignment of 7, only start 14 is a multiple of 7. Starts 2 and 4 fall out, even
    // though kind 0's heading is at 8.
    EXPECT_EQ(positions_in(bytes, kinds, {.from = 0, .to = std::nullopt, .align = 7}),
              (std::vector<KindPosition>{{14, 14, 1}}));
}

TEST(FindKindPositions, FindsAHeadingAcrossTheScansSlices) {
    // The file is read in blocks of kSearchReadBytes (1 MiB, 4 MiB on
    // Windows); this heading straddles the end of one, at 64 MiB.
    std::string bytes((std::size_t{64} << 20) + 16, '.');
    // Puts the heading two bytes before the 64 MiB mark so it spans two reads. A second copy at
    // offset 1 covers the first block.
    bytes.replace((std::size_t{64} << 20) - 2, 4, "WBND");
    bytes.replace(1, 4, "WBND");
    EXPECT_EQ(positions_in(bytes, {parse_kind("heading=WBND")}),
              (std::vector<KindPosition>{{1, 1, 0}, {(64 << 20) - 2, (64 << 20) - 2, 0}}));
}

TEST(FindKindPositions, KeepsNoPositionBeforeTheFileOrWhereNoFileCanBegin) {
    // The length is passed explicitly because the bytes hold NULs. The WAVE at 0 would give a
    // start 8 bytes before the file, so only the RIFF at 8 (WAVE at 16) is kept.
    const std::string bytes("WAVE....RIFF\x04\0\0\0WAVE", 20);
    EXPECT_EQ(positions_in(bytes, {parse_kind("wav")}), (std::vector<KindPosition>{{8, 16, 0}}));
    // An empty file yields no positions.
    EXPECT_TRUE(positions_in("", {parse_kind("wav")}).empty());
}

}  // namespace
}  // namespace carving
