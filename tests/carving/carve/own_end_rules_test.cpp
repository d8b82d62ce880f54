/*
 * Tests the end rules a kind can carry on its own: a size field or a formula of fields, a fixed
 * length, a terminator, and a footer that may repeat. Small strings in a MemorySource check the
 * arithmetic, the problem texts and the limits. Sparse files, with FaultySystemCalls making reads
 * fail at a chosen offset, check which bytes a search reads. Those tests show that holes are
 * passed without being read and that no read goes past what a piece may reach. The terminator and
 * last-footer searches are also fed pieces in ascending order, to check that one search object
 * answers them as fresh ones do.
 */
#include "carving/carve/own_end_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_fields.h"
#include "carving/files/error.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "size_formulas.h"
#include "sparse_file.h"
#include "test_files.h"

namespace carving {
namespace {

// A limit of `most` bytes, as carve's --max-size gives it.
std::optional<SizeLimit> within(std::optional<std::uint64_t> most) {
    // A missing limit stays nullopt, so the search has no bound; the label is the text that
    // problem messages name, as in "(--max-size)".
    return most ? std::optional(SizeLimit{*most, "--max-size"}) : std::nullopt;
}

using test_files::be;
using test_files::bytes_of;
using test_files::field_end;
using test_files::le;

// "head" at 4, a piece starting at 2 (correction -2): the bytes of the piece's
// header from 2 on are "..head", then 0x10 0x00 (16 little-endian, 4096 big).
const std::string kData = std::string("xx..head") + '\x10' + '\0' + "body;;end;;rest";

TEST(OwnEndRules, ASizeFieldGivesValueTimesMultiplierPlusAmount) {
    MemorySource source(bytes_of(kData));
    // The piece starts at 2 and its heading ends at 8, so any length under 6 ends inside the
    // heading.
    const PieceAt piece{2, 4, 4};
    const struct {
        SizeFieldEnd field;
        std::optional<std::uint64_t> length;
        const char* problem;
    } cases[] = {
        {field_end(le(6, 2)), 16, ""},
        {field_end(le(6, 1), 1, -10), 6, ""},
        {field_end(le(6, 1), 1, -11), {}, "that ends before its heading does"},
        {field_end(le(6, 2), 1, 8), {}, "its length (24) reaches past the end of the file"},
        {field_end(be(6, 2)), {}, "its length (4096) reaches past"},
        {field_end(le(6, 1), 0x8000000000000000), {}, "a length beyond 64 bits"},
        {field_end(le(6, 1), 1, -17), {}, "outside 0 to 2^64 - 1"},
        {field_end(le(30, 4)), {}, "its size field lies past the end of the file"},
        {field_end(le(7, 1), 3), {}, "ends before its heading"},
    };
    // Each rule reads its fields relative to the piece's start, so le(6, 2) reads bytes 8 and 9 of
    // kData, giving 16. The worked cases follow from that: 16 - 10 = 6 ends just at the heading's
    // end, 16 - 11 = 5 falls short of it, and 16 + 8 = 24 runs one byte past the 25-byte data.
    // Also 16 - 17 goes below zero, and offset 30 is past the data. The size-field rule never
    // walks the bytes it covers, so the structure is always unchecked.
    for (const auto& c : cases) {
        const WalkedEnd end = size_field_end(source, piece, c.field);
        EXPECT_EQ(end.length, c.length) << c.problem;
        EXPECT_EQ(end.structure, Structure::unchecked);
        EXPECT_NE(end.problem.find(c.problem), std::string::npos) << end.problem;
    }
}

// A header as SQLite's: the page size, 512, in 2 bytes big-endian at 16, the
// page count, 3, in 4 at 28.
TEST(OwnEndRules, ASizeFormulaSumsProductsOfFieldsAndNumbers) {
    // The remaining 1984 bytes are zeros, which leaves the file 2000 bytes long; the overflow and
    // past-the-end cases rely on that size.
    std::string database(2000, '\0');
    database.replace(0, 16, std::string("SQLite format 3\0", 16));
    database.replace(16, 2, test_files::big(512, 2));
    database.replace(28, 4, test_files::big(3, 4));
    MemorySource source(bytes_of(database));
    const auto pages = [](std::vector<SizeTerm> more) {
        // Each term multiplies its number by every field it lists. A term marked true is
        // subtracted, so 512 * 3 - 36 + 4 = 1504.
        std::vector<SizeTerm> terms{{1, {be(16, 2), be(28, 4)}, false}};
        terms.insert(terms.end(), more.begin(), more.end());
        return SizeFieldEnd{terms};
    };
    // Multiplying this by the page count 3, or adding 3 to it, overflows 64 bits.
    constexpr std::uint64_t kMost = 0xFFFF'FFFF'FFFF'FFFF;
    const struct {
        SizeFieldEnd formula;
        std::optional<std::uint64_t> length;
        const char* problem;
    } cases[] = {
        {pages({}), 1536, ""},
        {pages({{100, {}, false}}), 1636, ""},
        {pages({{36, {}, true}, {4, {}, false}}), 1504, ""},
        {{{{2, {be(28, 4)}, false}, {10, {}, false}}}, 16, ""},
        {{{{1, {be(16, 2), be(16, 2)}, false}}}, {}, "its length (262144) reaches past"},
        {{{{kMost, {be(28, 4)}, false}}}, {}, "beyond 64 bits"},
        {{{{kMost, {}, false}, {1, {be(28, 4)}, false}}}, {}, "beyond 64 bits"},
        {{{{1, {be(28, 4)}, false}, {100, {}, true}}}, {}, "outside 0 to 2^64 - 1"},
        {{{{1, {be(28, 4)}, false}, {1, {le(1999, 2)}, false}}}, {}, "lies past the end"},
    };
    for (const auto& c : cases) {
        // With the piece and its heading at 0, field offsets are absolute offsets into the
        // database.
        const WalkedEnd end = size_field_end(source, {0, 0, 16}, c.formula);
        EXPECT_EQ(end.length, c.length) << c.problem;
        EXPECT_NE(end.problem.find(c.problem), std::string::npos) << end.problem;
    }
}

TEST(OwnEndRules, AFixedLengthMustFitInTheFile) {
    MemorySource source(bytes_of(kData));
    // The data is 25 bytes, so from start 2 a length of 23 fits exactly and 24 does not.
    EXPECT_EQ(fixed_end(source, {2, 4, 4}, {10}).length, 10u);
    EXPECT_EQ(fixed_end(source, {2, 4, 4}, {kData.size() - 2}).length, kData.size() - 2);
    EXPECT_FALSE(fixed_end(source, {2, 4, 4}, {kData.size() - 1}).length);
}

TEST(OwnEndRules, ATerminatorEndsThePieceWithOrWithoutItselfWithinTheMostAllowed) {
    MemorySource source(bytes_of(kData));
    const struct {
        TerminatorEnd rule;
        PieceAt piece;
        std::optional<std::uint64_t> most;
        std::optional<std::uint64_t> length;
    } cases[] = {
        {{{std::byte{';'}, std::byte{';'}}, true}, {2, 4, 4}, {}, 14},
        {{{std::byte{';'}, std::byte{';'}}, false}, {2, 4, 4}, {}, 12},
        {{{std::byte{';'}, std::byte{';'}}, true}, {2, 4, 4}, 14, 14},
        {{{std::byte{';'}, std::byte{';'}}, true}, {2, 4, 4}, 13, {}},
        // Only after the heading: "head" itself holds no terminator.
        {{{std::byte{'h'}}, true}, {2, 4, 4}, {}, {}},
        {{{std::byte{'z'}}, true}, {2, 4, 4}, {}, {}},
    };
    // The first ";;" after the heading starts at 14. Taking the terminator gives 16 - 2 = 14, and
    // leaving it out gives 14 - 2 = 12. A limit of 13 cannot hold 14.
    for (const auto& c : cases) {
        TerminatorSearch search(c.rule);
        EXPECT_EQ(search.end(source, c.piece, within(c.most)).length, c.length);
    }
}

TEST(OwnEndRules, ATerminatorSearchAnswersLaterPiecesFromWhatItFound) {
    MemorySource source(bytes_of(kData));
    TerminatorSearch search({{std::byte{';'}, std::byte{';'}}, true});
    // Piece 10 finds the same ";;" at 14 and ends at 16, so its length is 6. Piece 14's heading
    // covers that terminator, so the next one at 19 gives 21 - 14 = 7. After 20 there is none.
    EXPECT_EQ(search.end(source, {2, 4, 4}, {}).length, 14u);
    EXPECT_EQ(search.end(source, {10, 10, 4}, {}).length, 6u);
    // Past the first terminator the next one is looked for afresh.
    EXPECT_EQ(search.end(source, {14, 14, 4}, {}).length, 7u);
    EXPECT_FALSE(search.end(source, {20, 20, 4}, {}).length);
}

// A footer that may come more than once, as a PDF's "%%EOF" after each
// update: the piece runs through the last one within its limit, after its
// heading. One search answers pieces in ascending order as fresh ones do.
TEST(OwnEndRules, ALastFooterEndsThePieceThroughItsLastOccurrenceWithinTheLimit) {
    // Footers stand at 7, 14 and 28, ending at 12, 19 and 33.
    std::string data = "%PDF-1 %%EOF, %%EOF; %PDF-2 %%EOF.";
    //                  0      7     13    19    25 28  32
    std::string wide(3 << 20, '.');
    wide.replace(0, 5, "%PDF-");
    // Across the edge of the 1 MiB the search views first, from the end back.
    wide.replace(wide.size() - (1 << 20) - 2, 5, "%%EOF");
    // A limit of 26 from start 0 can reach the footer ending at 19 but not the one ending at 33. A
    // limit of 18 keeps only the footer ending at 12, and a limit of 11 keeps none. From start 21,
    // the footer ending at 33 needs 12 bytes.
    const LastEnd rule{
        {std::byte{'%'}, std::byte{'%'}, std::byte{'E'}, std::byte{'O'}, std::byte{'F'}}};
    const struct {
        const std::string* bytes;
        PieceAt piece;
        std::uint64_t most;
        std::optional<std::uint64_t> length;
    } cases[] = {
        {&data, {0, 0, 5}, 100, 33},
        {&data, {0, 0, 5}, 26, 19},
        {&data, {0, 0, 5}, 18, 12},
        {&data, {0, 0, 5}, 11, {}},
        {&data, {1, 1, 5}, 100, 32},
        {&data, {21, 21, 5}, 100, 12},
        {&data, {21, 21, 5}, 11, {}},
        // The heading itself is no footer.
        {&data, {28, 28, 5}, 100, {}},
        {&wide, {0, 0, 5}, 4 << 20, (2 << 20) + 3},
        {&wide, {0, 0, 5}, (2 << 20) + 2, {}},
    };
    // The shared search is rebuilt whenever the bytes change. Within one buffer it is fed pieces
    // in ascending order and must agree with a fresh search each time.
    LastFooterSearch shared(rule);
    const std::string* shared_bytes = nullptr;
    for (const auto& c : cases) {
        MemorySource source(bytes_of(*c.bytes));
        LastFooterSearch fresh(rule);
        const WalkedEnd end = fresh.end(source, c.piece, {c.most, "max="});
        EXPECT_EQ(end.length, c.length) << c.piece.start << " within " << c.most;
        // A failed search names its limit and the limit's label in its problem text.
        if (!end.length) {
            EXPECT_EQ(end.problem, "no footer within " + std::to_string(c.most) + " bytes (max=)");
        }
        if (shared_bytes != c.bytes) {
            shared = LastFooterSearch(rule);
            shared_bytes = c.bytes;
        }
        EXPECT_EQ(shared.end(source, c.piece, {c.most, "max="}).length, c.length)
            << c.piece.start << " within " << c.most;
    }
}

constexpr std::uint64_t kPage = 4096;

std::vector<std::byte> hex(std::initializer_list<unsigned> values) {
    std::vector<std::byte> bytes;
    for (const unsigned value : values) {
        bytes.push_back(static_cast<std::byte>(value));
    }
    return bytes;
}

// A sparse file of `size` bytes: a heading at 0 in a page of 'x', holes, and
// a page at `size` - 4 pages, where `before` ends the first page and `after`
// begins the last. The terminator search finds what stands in the holes or
// across their edges without reading them (a read there would fail).
TEST(TerminatorSearch, PassesHolesWithoutReadingThem) {
    const test_files::ScratchDirectory scratch;
    const struct {
        const char* name;
        std::vector<std::byte> terminator;
        std::string before;
        std::string after;
        std::uint64_t hit_from_end;  // 0: the hit is at the first hole's start
    } cases[] = {
        {"after the hole", hex({0xFF, 0xD9}), "", "ab\xFF\xD9", 4 * kPage - 2},
        {"all zeros", hex({0, 0, 0}), "", "", 0},
        {"across the first hole's start", hex({0xFF, 0, 0}), "\xFF", "", 0},
        {"across the last hole's end", hex({0, 0xFF}), "", "\xFF", 4 * kPage + 1},
    };
    // A 1 TiB file can only be written sparse, and skipping keeps the test meaningful where the
    // file system holds no holes or does not report them.
    for (const std::uint64_t size : {std::uint64_t{16} << 20, std::uint64_t{1} << 40}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", size " + std::to_string(size));
            std::string first = "head" + std::string(kPage - 4, 'x');
            first.replace(kPage - c.before.size(), c.before.size(), c.before);
            const std::string path = scratch.path("sparse.bin");
            if (!test_files::try_write_sparse_file(
                    path, size,
                    {{0, first}, {size - 4 * kPage, c.after + std::string(kPage, 'y')}})) {
                GTEST_SKIP() << "the file system here cannot hold a sparse file of 1 TiB";
            }
            if (test_files::allocated_bytes(path) >= size / 2) {
                GTEST_SKIP() << "the file system here keeps no holes";
            }
            test_support::FaultySystemCalls calls;
            // Any read in the middle of the holes fails, so a hit can only be found by passing the
            // holes without reading them.
            calls.reads_fail_at = size / 2;
            const ReplacedSystemCalls replaced(calls);
            const FileDescriptor file =
                FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
            FileSource source(file);
            // If the next data after the first page starts right at kPage, no hole was reported.
            if (source.next_data(kPage).begin == kPage) {
                GTEST_SKIP() << "the file system here does not tell where its holes are";
            }
            TerminatorSearch search({c.terminator, false});
            // The terminator is not taken, so the length is its offset. In the last case, the 0 is
            // the final byte of the hole at size - 4 pages - 1, and the FF follows it.
            const std::uint64_t hit =
                c.hit_from_end == 0 ? kPage - c.before.size() : size - c.hit_from_end;
            EXPECT_EQ(search.end(source, {0, 0, 4}, {}).length, hit);
            EXPECT_LE(calls.read_by_pread, 8 * kPage);  // the data, and a page at each edge
        }
    }
}

class TerminatorSearchInFile : public ::testing::Test {
  protected:
    // "head" at 0, the terminator FF D9 at `at`, 'x' all round: 4 MiB.
    void write(std::uint64_t at) {
        // The 4 MiB of 'x' hold no FF, so the only terminator is the one placed at `at`.
        std::string data = "head" + std::string((std::size_t{4} << 20) - 4, 'x');
        data.replace(at, 2, "\xFF\xD9");
        test_files::write_file(path_, data);
    }
    WalkedEnd end_with_reads_failing_at(std::uint64_t failing, std::optional<std::uint64_t> most) {
        test_support::FaultySystemCalls calls;
        calls.reads_fail_at = failing;
        const ReplacedSystemCalls replaced(calls);
        const FileDescriptor file =
            FileDescriptor::open_for_reading(path_, AcceptedFiles::regular_files);
        FileSource source(file);
        TerminatorSearch search({hex({0xFF, 0xD9}), true});
        return search.end(source, {0, 0, 4}, within(most));
    }

    const test_files::ScratchDirectory scratch_;
    const std::string path_ = scratch_.path("data.bin");
};

TEST_F(TerminatorSearchInFile, LooksNoFurtherThanThePieceMayReach) {
    write(3 << 20);
    // The terminator lies past the 1 MiB limit, and reads fail only from 2 MiB. Getting no length
    // and no error shows that the search stopped at the limit.
    const WalkedEnd end = end_with_reads_failing_at(2 << 20, std::uint64_t{1} << 20);
    EXPECT_FALSE(end.length);
    EXPECT_EQ(end.problem, "no terminator within 1048576 bytes (--max-size)");
}

TEST_F(TerminatorSearchInFile, AReadFailingPastTheTerminatorIsNotThePieces) {
    write(100);
    // The terminator ends at 102, well before the failing page, so the failure there is never
    // reached.
    EXPECT_EQ(end_with_reads_failing_at(2 * kPage, {}).length, 102u);
}

TEST_F(TerminatorSearchInFile, AReadFailingBeforeTheTerminatorNamesItsPage) {
    write(10'000);
    try {
        // The failure is reported at the start of the page holding the bad byte, 8192, not at the
        // byte itself.
        end_with_reads_failing_at(2 * kPage + 5, {});
        FAIL() << "the search read past the bad byte";
    } catch (const ReadError& failure) {
        EXPECT_EQ(failure.offset(), 2 * kPage);
    }
}

}  // namespace
}  // namespace carving
