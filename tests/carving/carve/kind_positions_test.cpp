#include "carving/carve/kind_positions.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "byte_fields.h"
#include "carving/files/error.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "seam_files.h"
#include "sparse_file.h"
#include "test_files.h"

namespace carving {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct Collected final : KindPositionSink {
    void take(const KindPosition& at) override { positions.push_back(at); }
    void scan_ended(bool complete) override { ended = complete ? "complete" : "stopped"; }

    std::vector<KindPosition> positions;
    std::string ended;
};

class KindPositions : public ::testing::Test {
  protected:
    std::vector<KindPosition> positions_in(const std::string& bytes,
                                           const std::vector<CarveKind>& kinds,
                                           const KindSearch& search = {}) {
        test_files::write_file(path, bytes);
        const auto file = FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
        Collected found;
        scan_kind_positions(file, kinds, search, found, {});
        EXPECT_EQ(found.ended, "complete");
        return found.positions;
    }

    test_files::ScratchDirectory scratch;
    const std::string path = scratch.path("data.bin");
};

TEST_F(KindPositions, MergesTheKindsByPositionInOnePassOverTheFile) {
    const std::vector<CarveKind> kinds{parse_kind("heading=BBBB,correction=-4,ext=.b"),
                                       parse_kind("heading=AAAA,ext=.a"),
                                       parse_kind("heading=AAAA,ext=.a,name=again")};
    const std::string bytes = "..AAAA..BBBB..AAAABB";
    EXPECT_EQ(positions_in(bytes, kinds),
              (std::vector<KindPosition>{{2, 2, 1}, {4, 8, 0}, {14, 14, 1}}));
    EXPECT_EQ(positions_in(bytes, kinds, {.from = 3, .to = 14, .align = 1}),
              (std::vector<KindPosition>{{4, 8, 0}}));
    EXPECT_EQ(positions_in(bytes, kinds, {.from = 0, .to = std::nullopt, .align = 7}),
              (std::vector<KindPosition>{{14, 14, 1}}));
}

// Corrections that differ put later headings before earlier ones; at one
// position the kinds keep their order, whichever heading came first.
TEST_F(KindPositions, OrdersPositionsOfDifferentCorrections) {
    const std::vector<CarveKind> kinds{parse_kind("heading=LATE,correction=-6,ext=.l"),
                                       parse_kind("heading=SOON,correction=3,ext=.s")};
    const std::string bytes = "SOON..LATE..SOON";
    EXPECT_EQ(positions_in(bytes, kinds),
              (std::vector<KindPosition>{{0, 6, 0}, {3, 0, 1}, {15, 12, 1}}));
    EXPECT_EQ(positions_in("..LATESOON", kinds), (std::vector<KindPosition>{{9, 6, 1}}));
    EXPECT_EQ(positions_in("SOON..LATE", kinds), (std::vector<KindPosition>{{0, 6, 0}, {3, 0, 1}}));
}

TEST_F(KindPositions, FindsAHeadingAcrossTheEdgeOfTheBlocksRead) {
    // The file is read a mebibyte at a time; this heading straddles the
    // first block's end.
    std::string bytes(2 * kMiB + 16, '.');
    bytes.replace(kMiB - 2, 4, "WBND");
    bytes.replace(1, 4, "WBND");
    EXPECT_EQ(positions_in(bytes, {parse_kind("heading=WBND")}),
              (std::vector<KindPosition>{{1, 1, 0}, {kMiB - 2, kMiB - 2, 0}}));
}

TEST_F(KindPositions, KeepsNoPositionBeforeTheFileOrWhereNoFileCanBegin) {
    const std::string bytes("WAVE....RIFF\x04\0\0\0WAVE", 20);
    EXPECT_EQ(positions_in(bytes, {parse_kind("wav")}), (std::vector<KindPosition>{{8, 16, 0}}));
    EXPECT_TRUE(positions_in("", {parse_kind("wav")}).empty());
    EXPECT_TRUE(
        positions_in(bytes, {parse_kind("wav")}, {.from = 9, .to = {}, .align = 1}).empty());
    EXPECT_TRUE(
        positions_in(bytes, {parse_kind("wav")}, {.from = 30, .to = {}, .align = 1}).empty());
}

// Positions go on as the scan finds them, not once it is over, so that
// memory stays flat however many there are.
TEST_F(KindPositions, HandsEachPositionOnAsTheScanGoes) {
    test_files::write_file(path, std::string(4 * kMiB, 'A'));
    const auto file = FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
    struct FirstSeen final : KindPositionSink {
        void take(const KindPosition& at) override {
            if (at.position == 0) {
                scanned_at_first = scanned;
            }
            ++count;
        }
        void scan_ended(bool) override {}
        std::uint64_t scanned = 0;
        std::uint64_t scanned_at_first = 0;
        std::uint64_t count = 0;
    } sink;
    scan_kind_positions(file, {parse_kind("heading=AAAA")}, {}, sink,
                        [&sink](std::uint64_t offset) { sink.scanned = offset; });
    EXPECT_EQ(sink.count, 4 * kMiB - 3);
    EXPECT_EQ(sink.scanned, 4 * kMiB);
    EXPECT_LT(sink.scanned_at_first, kMiB);
}

// A range starts the scan near its start and ends it near its end: the bytes
// outside are not read.
TEST_F(KindPositions, ReadsOnlyTheBytesARangeNeeds) {
    std::string bytes(8 * kMiB, '.');
    bytes.replace(6 * kMiB, 4, "MARK");
    test_files::write_file(path, bytes);
    const auto file = FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
    test_support::FaultySystemCalls calls;
    const ReplacedSystemCalls replaced(calls);
    Collected found;
    scan_kind_positions(file, {parse_kind("heading=MARK,correction=-2")},
                        {.from = 6 * kMiB - 10, .to = 6 * kMiB + 10, .align = 1}, found, {});
    EXPECT_EQ(found.positions, (std::vector<KindPosition>{{6 * kMiB - 2, 6 * kMiB, 0}}));
    EXPECT_LT(calls.read_by_pread, 64u << 10);
}

// A read that fails ends the scan with the offset named, after every
// position found before it.
TEST_F(KindPositions, KeepsEveryPositionBeforeAFailingRead) {
    std::string bytes(2 * kMiB, '.');
    bytes.replace(100'000, 4, "MARK");
    test_files::write_file(path, bytes);
    const auto file = FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
    test_support::FaultySystemCalls calls;
    calls.reads_fail_at = kMiB + 100;
    const ReplacedSystemCalls replaced(calls);
    Collected found;
    try {
        scan_kind_positions(file, {parse_kind("heading=MARK")}, {}, found, {});
        ADD_FAILURE() << "no error";
    } catch (const ReadError& failure) {
        EXPECT_EQ(failure.offset(), kMiB);
    }
    EXPECT_EQ(found.positions, (std::vector<KindPosition>{{100'000, 100'000, 0}}));
    EXPECT_EQ(found.ended, "stopped");
}

// A kind of one's own whose pieces end at the next position.
CarveKind kind_of(HeadingPattern heading, std::string extension) {
    return {.name = extension,
            .headings = {heading},
            .correction = 0,
            .extension = "." + extension,
            .end = NextPositionEnd{},
            .built_in = false};
}

// Headings of 1 to 16 bytes, exact, with any byte or either letter case, and
// taking zeros: blocks of data share as many bytes as the longest less one,
// yet each heading is found once at each offset where it stands, across the
// edge of the blocks read, of short and long holes, and in a hole that ends
// the file, as the same bytes written out hold it.
TEST_F(KindPositions, FindsHeadingsOfEveryLengthOnceAcrossBlocksAndHoles) {
    using test_files::bytes_of;
    HeadingPattern any_second(bytes_of("R?FF"));
    any_second.take_any_byte_at(1);
    HeadingPattern either_case(bytes_of("riff"));
    either_case.take_either_letter_case();
    const std::vector<CarveKind> kinds{
        kind_of(HeadingPattern(bytes_of("BM")), "bmp"),
        kind_of(HeadingPattern(bytes_of("\xFF\xD8\xFF")), "jpg"),
        kind_of(HeadingPattern(bytes_of(std::string_view("SQLite format 3\0", 16))), "db"),
        kind_of(any_second, "any"),
        kind_of(either_case, "case"),
        kind_of(HeadingPattern(bytes_of(std::string_view("\0", 1))), "zero"),
        kind_of(HeadingPattern(bytes_of(std::string(16, '\0'))), "zeros"),
    };
    std::mt19937 random(24);
    const auto data = [&](std::size_t length) {
        std::string bytes(length, '.');
        for (char& c : bytes) {
            c = "BMRIFFrifSQLite\xFF\xD8\0"[random() % 18];
        }
        for (int k = 0; k < 40; ++k) {
            const std::string_view planted[] = {
                "BM",   "\xFF\xD8\xFF", std::string_view("SQLite format 3\0", 16),
                "RIFF", "rIfF",         std::string_view("\0", 1)};
            const std::string_view h = planted[random() % 6];
            bytes.replace(random() % (length - h.size() + 1), h.size(), h);
        }
        return bytes;
    };
    std::string edge = data(40'000);
    edge.replace(20'000 - 9, 16, std::string_view("SQLite format 3\0", 16));
    // Dots without a heading up to the stretch across the edge: a long hole
    // there would only bring more hits of zeros.
    std::string before_edge = data(9000) + std::string(kMiB - 20'000 - 159'000, '.');
    const std::vector<test_files::DataAt> layout{
        {0, data(4096)},                // then a long hole
        {140'000, data(4096)},          // then a short one
        {150'000, before_edge + edge},  // across the first mebibyte's end
        {kMiB + 120'000, data(4096)},   // then a long hole to the file's end
    };
    const std::uint64_t size = kMiB + 240'000;
    write_sparse_file(path, size, layout);
    const std::string image = test_files::sparse_image(size, layout);
    std::vector<KindPosition> expected;
    for (std::uint64_t at = 0; at < image.size(); ++at) {
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const HeadingPattern& heading = kinds[k].headings.front();
            if (heading.size() <= image.size() - at &&
                heading.stands_at(bytes_of(image).data() + at)) {
                expected.push_back({at, at, k});
            }
        }
    }
    for (const bool holes_told : {true, false}) {
        SCOPED_TRACE(holes_told ? "holes told" : "holes not told");
        test_support::FaultySystemCalls calls;
        calls.refuse_seek_data = !holes_told;
        const ReplacedSystemCalls replaced(calls);
        const auto file = FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
        Collected found;
        scan_kind_positions(file, kinds, {}, found, {});
        EXPECT_EQ(found.ended, "complete");
        ASSERT_EQ(found.positions.size(), expected.size());
        EXPECT_TRUE(found.positions == expected);
    }
}

struct Scanned {
    std::vector<KindPosition> positions;
    std::string ended;
    std::optional<std::string> error;
    friend bool operator==(const Scanned&, const Scanned&) = default;
};

void PrintTo(const Scanned& scanned, std::ostream* out) {
    *out << scanned.positions.size() << " positions, " << scanned.ended << ", "
         << scanned.error.value_or("no error");
}

class StretchedKindScan : public ::testing::TestWithParam<test_files::SeamFile> {
  protected:
    Scanned scan(const SearchThreads& threads) {
        test_support::FaultySystemCalls calls;
        calls.reads_fail_at = GetParam().reads_fail_at;
        const ReplacedSystemCalls replaced(calls);
        // A built-in kind with its begins check, which reads the RIFF header
        // before the heading, across a seam where the heading is after it;
        // kinds whose corrections reorder positions; a heading of zeros,
        // which stands at every offset of a hole; headings of 16, 2 and 1
        // bytes, which make the seams' overlap 15 bytes.
        const std::vector<CarveKind> kinds{
            parse_kind("wav"),
            parse_kind("heading=AAAA,correction=9,ext=.a"),
            parse_kind("heading=WAVE,correction=-3,ext=.w"),
            parse_kind("hex=00000000,correction=-1,ext=.z"),
            kind_of(HeadingPattern(test_files::bytes_of(std::string_view("SQLite format 3\0", 16))),
                    "db"),
            kind_of(HeadingPattern(test_files::bytes_of("BM")), "bmp"),
            kind_of(HeadingPattern(test_files::bytes_of(std::string_view("\0", 1))), "zero")};
        Collected found;
        Scanned scanned;
        try {
            scan_kind_positions(open_data_file(path), kinds, {.from = 5, .to = {}, .align = 1},
                                found, {}, threads);
        } catch (const Error& failure) {
            scanned.error = failure.what();
        }
        scanned.positions = std::move(found.positions);
        scanned.ended = found.ended;
        return scanned;
    }

    test_files::ScratchDirectory scratch;
    const std::string path = scratch.path("data.bin");
};

// On any number of threads carve and find --kind get what they get on one:
// the same positions in the same order, and a failing read's error after
// every position before it.
TEST_P(StretchedKindScan, FindsTheSameOnEveryNumberOfThreads) {
    const test_files::SeamFile& file = GetParam();
    test_files::write_sparse_file(path, file.size, file.data);
    const Scanned one = scan({1, test_files::kSeamStretch});
    EXPECT_EQ(one.error.has_value(), file.reads_fail_at.has_value());
    EXPECT_GT(one.positions.size(), 20u);
    for (const unsigned threads : test_files::kSeamThreads) {
        EXPECT_EQ(scan({threads, test_files::kSeamStretch}), one) << threads;
    }
}

INSTANTIATE_TEST_SUITE_P(SeamFiles, StretchedKindScan,
                         ::testing::ValuesIn(test_files::seam_files()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace carving
