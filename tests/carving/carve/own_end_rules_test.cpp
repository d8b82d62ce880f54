#include "carving/carve/own_end_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_fields.h"
#include "carving/files/error.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "sparse_file.h"
#include "test_files.h"

namespace carving {
namespace {

// A limit of `most` bytes, as carve's --max-size gives it.
std::optional<SizeLimit> within(std::optional<std::uint64_t> most) {
    return most ? std::optional(SizeLimit{*most, "--max-size"}) : std::nullopt;
}

using test_files::bytes_of;

// "head" at 4, a piece starting at 2 (correction -2): the bytes of the piece's
// header from 2 on are "..head", then 0x10 0x00 (16 little-endian, 4096 big).
const std::string kData = std::string("xx..head") + '\x10' + '\0' + "body;;end;;rest";

TEST(OwnEndRules, ASizeFieldGivesValueTimesMultiplierPlusAmount) {
    MemorySource source(bytes_of(kData));
    const PieceAt piece{2, 4, 4};
    const struct {
        SizeFieldEnd field;
        std::optional<std::uint64_t> length;
        const char* problem;
    } cases[] = {
        {{6, 2, false, 1, 0}, 16, ""},
        {{6, 1, false, 1, -10}, 6, ""},
        {{6, 1, false, 1, -11}, {}, "that ends before its heading does"},
        {{6, 2, false, 1, 8}, {}, "its length (24) reaches past the end of the file"},
        {{6, 2, true, 1, 0}, {}, "its length (4096) reaches past"},
        {{6, 1, false, 0x8000000000000000, 0}, {}, "a length beyond 64 bits"},
        {{6, 1, false, 1, -17}, {}, "outside 0 to 2^64 - 1"},
        {{30, 4, false, 1, 0}, {}, "its size field lies past the end of the file"},
        {{7, 1, false, 3, 0}, {}, "ends before its heading"},
    };
    for (const auto& c : cases) {
        const WalkedEnd end = size_field_end(source, piece, c.field);
        EXPECT_EQ(end.length, c.length) << c.problem;
        EXPECT_EQ(end.structure, Structure::unchecked);
        EXPECT_NE(end.problem.find(c.problem), std::string::npos) << end.problem;
    }
}

TEST(OwnEndRules, AFixedLengthMustFitInTheFile) {
    MemorySource source(bytes_of(kData));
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
    for (const auto& c : cases) {
        TerminatorSearch search(c.rule);
        EXPECT_EQ(search.end(source, c.piece, within(c.most)).length, c.length);
    }
}

TEST(OwnEndRules, ATerminatorSearchAnswersLaterPiecesFromWhatItFound) {
    MemorySource source(bytes_of(kData));
    TerminatorSearch search({{std::byte{';'}, std::byte{';'}}, true});
    EXPECT_EQ(search.end(source, {2, 4, 4}, {}).length, 14u);
    EXPECT_EQ(search.end(source, {10, 10, 4}, {}).length, 6u);
    // Past the first terminator the next one is looked for afresh.
    EXPECT_EQ(search.end(source, {14, 14, 4}, {}).length, 7u);
    EXPECT_FALSE(search.end(source, {20, 20, 4}, {}).length);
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
            calls.reads_fail_at = size / 2;
            const ReplacedSystemCalls replaced(calls);
            const FileDescriptor file =
                FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
            FileSource source(file);
            if (source.next_data(kPage).begin == kPage) {
                GTEST_SKIP() << "the file system here does not tell where its holes are";
            }
            TerminatorSearch search({c.terminator, false});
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
    const WalkedEnd end = end_with_reads_failing_at(2 << 20, std::uint64_t{1} << 20);
    EXPECT_FALSE(end.length);
    EXPECT_EQ(end.problem, "no terminator within 1048576 bytes (--max-size)");
}

TEST_F(TerminatorSearchInFile, AReadFailingPastTheTerminatorIsNotThePieces) {
    write(100);
    EXPECT_EQ(end_with_reads_failing_at(2 * kPage, {}).length, 102u);
}

TEST_F(TerminatorSearchInFile, AReadFailingBeforeTheTerminatorNamesItsPage) {
    write(10'000);
    try {
        end_with_reads_failing_at(2 * kPage + 5, {});
        FAIL() << "the search read past the bad byte";
    } catch (const ReadError& failure) {
        EXPECT_EQ(failure.offset(), 2 * kPage);
    }
}

}  // namespace
}  // namespace carving
