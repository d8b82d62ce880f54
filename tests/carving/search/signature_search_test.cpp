/*
 * Tests search_file, which reads an opened file and reports each offset of a four-byte signature
 * to a SearchObserver in batches, shifted by a signed correction. A RecordingObserver turns every
 * batch into corrected positions, can act once after the first batch, and notes whether
 * scan_finished came. The cases cover corrections that push a position outside the 64-bit range, a
 * file that shrinks mid-search, an observer that stops the search, and reads made to fail through
 * replaced system calls. Each checks the positions delivered before the error, and that
 * scan_finished comes only when the search completes.
 */
#include "carving/search/signature_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "carving/files/error.h"
#include "carving/files/system_calls.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "test_files.h"

namespace carving {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
// The signature that every search here looks for.
const Signature kWave{std::byte{'W'}, std::byte{'A'}, std::byte{'V'}, std::byte{'E'}};

// Records what a search reports; runs `after_first_batch` once, after the
// first batch, as if another program acted then, and tells the search what
// it answers.
class RecordingObserver final : public SearchObserver {
  public:
    // The correction must equal the one given to search_file, so that recorded positions are the
    // ones the search itself checks.
    explicit RecordingObserver(std::int64_t correction,
                               std::function<SearchFlow()> after_first_batch = {})
        : correction_(correction), after_first_batch_(std::move(after_first_batch)) {}

    void size_known(std::uint64_t) override {}
    void scan_started() override {}
    // Each offset is turned into a position with position_of, and each batch must hold at least
    // one hit.
    SearchFlow found(std::span<const std::uint64_t> batch) override {
        EXPECT_FALSE(batch.empty()) << "an empty batch";
        ++batches;
        for (const std::uint64_t offset : batch) {
            positions.push_back(position_of(offset, correction_));
        }
        // std::exchange leaves the action empty, so it runs only once. Its answer goes back to the
        // search, letting a test stop it or change the file between batches.
        if (auto action = std::exchange(after_first_batch_, nullptr)) {
            return action();
        }
        return SearchFlow::go_on;
    }
    // Reached only when the search completes; after an error or a stop it stays false.
    void scan_finished(std::uint64_t) override { finished = true; }

    std::vector<std::int64_t> positions;
    std::size_t batches = 0;
    bool finished = false;

  private:
    std::int64_t correction_;
    std::function<SearchFlow()> after_first_batch_;
};

class SearchTest : public ::testing::Test {
  protected:
    // The file always has the same name in the fixture's scratch directory, so a second write
    // replaces the first.
    std::string write(const std::string& bytes) const {
        const std::string path = scratch.path("data.bin");
        test_files::write_file(path, bytes);
        return path;
    }

    // The search's error message, or nothing when it completed.
    static std::optional<std::string> search(const std::string& path, std::int64_t correction,
                                             RecordingObserver& observer) {
        // Only regular files are accepted; an Error becomes its message, while any other exception
        // leaves the test.
        try {
            search_file(FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files), kWave,
                        correction, observer);
            return std::nullopt;
        } catch (const Error& error) {
            return error.what();
        }
    }

    test_files::ScratchDirectory scratch;
};

// An empty error means the search is expected to complete; positions are those reported before it
// ends.
struct CorrectionCase {
    const char* name;
    std::string data;
    std::int64_t correction;
    std::vector<std::int64_t> positions;
    std::optional<std::string> error;
};

void PrintTo(const CorrectionCase& c, std::ostream* out) {
    *out << c.name;
}

// count copies of "WAVE", so hits lie at every fourth offset from 0.
std::string waves(std::size_t count) {
    std::string data;
    for (std::size_t k = 0; k < count; ++k) {
        data += "WAVE";
    }
    return data;
}

// first, first + 4, ... `count` positions.
std::vector<std::int64_t> every_fourth(std::int64_t first, std::size_t count) {
    std::vector<std::int64_t> positions;
    for (std::size_t k = 0; k < count; ++k) {
        positions.push_back(first + static_cast<std::int64_t>(4 * k));
    }
    return positions;
}

class Corrections : public SearchTest, public ::testing::WithParamInterface<CorrectionCase> {};

// The positions up to the first one outside the 64-bit range are reported;
// that one ends the search with an error naming the correction and offset.
TEST_P(Corrections, ReportPositionsUpToTheFirstOutOfRange) {
    const auto& c = GetParam();
    RecordingObserver observer(c.correction);
    EXPECT_EQ(search(write(c.data), c.correction, observer), c.error);
    EXPECT_EQ(observer.positions, c.positions);
    EXPECT_EQ(observer.finished, !c.error.has_value());
}

// In OutOfRangeInTheMiddle the hits lie at offsets 2, 6 and 12. Offset 2 gives kMax - 3, offset 6
// would give kMax + 1 and ends the search, so offset 12 is never reported. In the later-batch
// case, offsets 0 to 35000 fit, which makes 8751 positions.
INSTANTIATE_TEST_SUITE_P(
    Cases, Corrections,
    ::testing::Values(
        CorrectionCase{"Negative", "RIFFWAVEfmt ", -8, {-4}, std::nullopt},
        CorrectionCase{"MostNegative", "WAVE", kMin, {kMin}, std::nullopt},
        CorrectionCase{"LastPositionInRange", "..WAVE", kMax - 2, {kMax}, std::nullopt},
        CorrectionCase{"OutOfRangeInTheMiddle",
                       "..WAVEWAVE..WAVE",
                       kMax - 5,
                       {kMax - 3},
                       "The position 9223372036854775802 + 6 lies outside the 64-bit range"},
        CorrectionCase{"OutOfRangeAtTheFirst",
                       ".WAVE",
                       kMax,
                       {},
                       "The position 9223372036854775807 + 1 lies outside the 64-bit range"},
        // Offsets 0, 4, ..., 40,000 in batches of 4,096: the first out of
        // range lies in the third batch, the earlier batches are whole.
        CorrectionCase{"OutOfRangeInALaterBatch", waves(10000), kMax - 35000,
                       every_fourth(kMax - 35000, 8751),
                       "The position 9223372036854740807 + 35004 lies outside the 64-bit range"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SearchTest, FileShrunkDuringTheSearchEndsItWithAnErrorAndKeepsEarlierHits) {
    // "WAVE" at every fourth offset of four blocks of reading: far more than
    // one batch of hits and one block.
    const std::string data = waves(kSearchReadBytes);
    // 4 * kSearchReadBytes bytes in all; the observer empties the file after the first batch.
    const std::string path = write(data);
    RecordingObserver observer(0, [&] {
        std::filesystem::resize_file(path, 0);
        return SearchFlow::go_on;
    });
    // The message names the path and replaces scan_finished.
    EXPECT_EQ(search(path, 0, observer),
              "The file '" + path + "' changed while it was being searched");
    EXPECT_FALSE(observer.finished);
    ASSERT_FALSE(observer.positions.empty());
    // Only some of the occurrences arrive before the shrink is noticed.
    EXPECT_LT(observer.positions.size(), data.size() / 4);
    // Those delivered are exactly the leading ones, none skipped or repeated.
    for (std::size_t k = 0; k < observer.positions.size(); ++k) {
        ASSERT_EQ(observer.positions[k], static_cast<std::int64_t>(4 * k));
    }
}

// An observer that says stop after the first batch has no other, and no end.
TEST_F(SearchTest, TheObserverCanStopTheSearch) {
    // A stop is no error: search_file returns normally after exactly one batch of 4096 positions
    // from -8, and scan_finished never comes.
    RecordingObserver observer(-8, [] { return SearchFlow::stop; });
    EXPECT_EQ(search(write(waves(10000)), -8, observer), std::nullopt);
    EXPECT_EQ(observer.batches, 1u);
    EXPECT_EQ(observer.positions, every_fourth(-8, 4096));
    EXPECT_FALSE(observer.finished);
}

// hits are the planted offsets, delivered the positions expected before the failure, and
// named_offset the offset the error must name.
struct ReadFailureCase {
    const char* name;
    std::uint64_t fails_at;  // the byte whose reading fails
    std::vector<std::uint64_t> hits;
    std::vector<std::int64_t> delivered;
    std::uint64_t named_offset;
};

void PrintTo(const ReadFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadFailures : public SearchTest, public ::testing::WithParamInterface<ReadFailureCase> {};

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A read that fails ends the search naming the page that cannot be read;
// every occurrence wholly before that page has been reported first.
TEST_P(ReadFailures, NameTheOffsetAfterEveryHitBeforeIt) {
    const auto& c = GetParam();
    // 2 MiB of 'x', so the only hits are the planted ones.
    std::string data(2 * kMiB, 'x');
    for (const std::uint64_t hit : c.hits) {
        data.replace(hit, 4, "WAVE");
    }
    const std::string path = write(data);
    test_support::FaultySystemCalls calls;
    calls.reads_fail_at = c.fails_at;
    RecordingObserver observer(0);
    // From here to the test's end the search's reads go through calls, which fail from
    // reads_fail_at on.
    const ReplacedSystemCalls replaced(calls);
    try {
        search_file(FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files), kWave, 0,
                    observer);
        // Reached only if the search completed without throwing.
        ADD_FAILURE() << "no error";
    } catch (const ReadError& failure) {
        EXPECT_EQ(std::string(failure.what()), "Cannot read '" + path + "' at offset " +
                                                   std::to_string(c.named_offset) +
                                                   ": Input/output error");
        // The error also carries the offset and the I/O error code for callers that do not parse
        // the message.
        EXPECT_EQ(failure.offset(), c.named_offset);
        EXPECT_EQ(failure.code(), std::errc::io_error);
    }
    EXPECT_EQ(observer.positions, c.delivered);
    EXPECT_FALSE(observer.finished);
}

// The failing byte kMiB + 12288 + 5 is named as kMiB + 12288, the start of its page. A hit at kMiB
// + 12288 - 4 ends just before that page and is delivered. Hits at kMiB + 12288 + 1 or kMiB +
// 12288 - 2 reach into it and are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFailures,
    ::testing::Values(ReadFailureCase{"AtABlockEdge", kMiB, {100000, 1500000}, {100000}, kMiB},
                      ReadFailureCase{"InsideAPage",
                                      kMiB + 12288 + 5,
                                      {100000, kMiB + 12288 - 4, kMiB + 12288 + 1},
                                      {100000, kMiB + 12288 - 4},
                                      kMiB + 12288},
                      ReadFailureCase{"HitAcrossTheFailingPage",
                                      kMiB + 12288 + 100,
                                      {100000, kMiB + 12288 - 2},
                                      {100000},
                                      kMiB + 12288}),
    [](const auto& test) { return std::string(test.param.name); });

// A read that fails because the file has just shrunk under it says so.
TEST_F(SearchTest, AFailedReadOfAShrunkFileSaysItChanged) {
    // The first read that reaches past kMiB shrinks the file to half a MiB, and the read at kMiB
    // still fails. The search reports the change rather than the read error, after the hit at
    // 100000.
    std::string data(2 * kMiB, 'x');
    data.replace(100000, 4, "WAVE");
    const std::string path = write(data);
    class ShrinkingDisk final : public test_support::FaultySystemCalls {
      public:
        explicit ShrinkingDisk(std::string path) : path_(std::move(path)) { reads_fail_at = kMiB; }
        ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) override {
            if (static_cast<std::uint64_t>(offset) + size > kMiB) {
                std::filesystem::resize_file(path_, kMiB / 2);
            }
            return FaultySystemCalls::pread(fd, buffer, size, offset);
        }

      private:
        std::string path_;
    } calls(path);
    RecordingObserver observer(0);
    const ReplacedSystemCalls replaced(calls);
    EXPECT_EQ(search(path, 0, observer),
              "The file '" + path + "' changed while it was being searched");
    EXPECT_EQ(observer.positions, std::vector<std::int64_t>{100000});
}

}  // namespace
}  // namespace carving
