#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "carving/files/error.h"
#include "carving/files/system_calls.h"
#include "carving/search/signature_search.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "seam_files.h"
#include "test_files.h"

namespace carving {
namespace {

const Signature kWave{std::byte{'W'}, std::byte{'A'}, std::byte{'V'}, std::byte{'E'}};
const Signature kZeros{};

// Everything a search reports, in order.
struct Reported final : SearchObserver {
    void size_known(std::uint64_t size) override {
        events.push_back("size " + std::to_string(size));
    }
    void scan_started() override { events.emplace_back("started"); }
    SearchFlow found(std::span<const std::uint64_t> batch) override {
        EXPECT_FALSE(batch.empty());
        offsets.insert(offsets.end(), batch.begin(), batch.end());
        return SearchFlow::go_on;
    }
    void scan_finished(std::uint64_t size) override {
        events.push_back("finished " + std::to_string(size));
    }

    std::vector<std::string> events;
    std::vector<std::uint64_t> offsets;
    std::optional<std::string> error;
};

class StretchedSearch : public ::testing::TestWithParam<test_files::SeamFile> {
  protected:
    Reported search(const Signature& signature, const SearchThreads& threads) {
        test_support::FaultySystemCalls calls;
        calls.reads_fail_at = GetParam().reads_fail_at;
        const ReplacedSystemCalls replaced(calls);
        Reported reported;
        try {
            search_file(open_data_file(path), signature, 5, reported, threads);
        } catch (const Error& failure) {
            reported.error = failure.what();
        }
        return reported;
    }

    test_files::ScratchDirectory scratch;
    const std::string path = scratch.path("data.bin");
};

// Every offset at which `signature` stands wholly before `end`.
std::vector<std::uint64_t> offsets_in(const std::string& image, const Signature& signature,
                                      std::uint64_t end) {
    const std::string text(reinterpret_cast<const char*>(signature.data()), signature.size());
    std::vector<std::uint64_t> offsets;
    for (std::size_t at = image.find(text); at != std::string::npos && at + 4 <= end;
         at = image.find(text, at + 1)) {
        offsets.push_back(at);
    }
    return offsets;
}

// On any number of threads a search reports what it reports on one: the
// same offsets in the same order, and a failing read's error after every
// occurrence before its page; and those are the occurrences in the bytes.
TEST_P(StretchedSearch, ReportsTheSameOnEveryNumberOfThreads) {
    const test_files::SeamFile& file = GetParam();
    test_files::write_sparse_file(path, file.size, file.data);
    const std::string image = test_files::sparse_image(file.size, file.data);
    const std::uint64_t readable =
        file.reads_fail_at ? *file.reads_fail_at / 4096 * 4096 : file.size;
    for (const Signature& signature : {kWave, kZeros}) {
        const Reported one = search(signature, {1, test_files::kSeamStretch});
        EXPECT_EQ(one.offsets, offsets_in(image, signature, readable));
        EXPECT_EQ(one.error.has_value(), file.reads_fail_at.has_value());
        for (const unsigned threads : test_files::kSeamThreads) {
            const Reported many = search(signature, {threads, test_files::kSeamStretch});
            EXPECT_EQ(many.events, one.events) << threads;
            EXPECT_EQ(many.offsets, one.offsets) << threads;
            EXPECT_EQ(many.error, one.error) << threads;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SeamFiles, StretchedSearch, ::testing::ValuesIn(test_files::seam_files()),
                         [](const auto& row) { return std::string(row.param.name); });

// Hits dense enough that the stretches ahead of the one being read hold
// more batches than the threads may keep: the threads wait for the reader,
// and every hit still comes, once and in order.
TEST(StretchedSearchDense, HitsBeyondWhatTheThreadsMayHoldComeInOrder) {
    test_files::ScratchDirectory scratch;
    const std::string path = scratch.path("data.bin");
    constexpr std::uint64_t kStretch = 16 * test_files::kSeamStretch;  // 16 batches of hits
    constexpr std::uint64_t kSize = 32 * kStretch + 5;
    test_files::write_file(path, std::string(kSize, 'A'));
    std::vector<std::uint64_t> every(kSize - 3);
    std::iota(every.begin(), every.end(), std::uint64_t{0});
    const Signature as{std::byte{'A'}, std::byte{'A'}, std::byte{'A'}, std::byte{'A'}};
    for (const unsigned threads : test_files::kSeamThreads) {
        Reported reported;
        search_file(open_data_file(path), as, 0, reported, {threads, kStretch});
        EXPECT_TRUE(reported.offsets == every) << threads;
        EXPECT_EQ(reported.events.back(), "finished " + std::to_string(kSize)) << threads;
    }
}

// An observer that says stop ends the search on many threads as on one:
// nothing more is reported, and every thread has ended when it returns.
TEST(StretchedSearchStop, EndsWhenTheObserverSaysStop) {
    test_files::ScratchDirectory scratch;
    const std::string path = scratch.path("data.bin");
    test_files::write_file(path, std::string(64 * test_files::kSeamStretch, 'W'));
    struct FirstBatch final : SearchObserver {
        void size_known(std::uint64_t) override {}
        void scan_started() override {}
        SearchFlow found(std::span<const std::uint64_t>) override {
            ++batches;
            return SearchFlow::stop;
        }
        void scan_finished(std::uint64_t) override { finished = true; }
        int batches = 0;
        bool finished = false;
    } observer;
    const Signature ws{std::byte{'W'}, std::byte{'W'}, std::byte{'W'}, std::byte{'W'}};
    search_file(open_data_file(path), ws, 0, observer, {8, test_files::kSeamStretch});
    EXPECT_EQ(observer.batches, 1);
    EXPECT_FALSE(observer.finished);
}

}  // namespace
}  // namespace carving
