// The bytes the format walks see: a data file is read only where they look,
// a read that fails is named by its page, and holes are told, not read.
#include "carving/files/byte_source.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "carving/files/error.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "sparse_file.h"
#include "test_files.h"

namespace carving {
namespace {

// The page a read failure is named by: 196608 below is 48 pages of this size.
constexpr std::uint64_t kPage = 4096;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A fixed seed makes the file's bytes the same on every run, so a failing offset can be
// reproduced.
std::string random_bytes(std::size_t size) {
    std::mt19937 random(11);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

std::string text_of(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class FileSourceTest : public ::testing::Test {
  protected:
    void SetUp() override { test_files::write_file(path_, content_); }

    FileDescriptor open() const {
        return FileDescriptor::open_for_reading(path_, AcceptedFiles::regular_files);
    }

    const test_files::ScratchDirectory scratch_;
    const std::string path_ = scratch_.path("data.bin");
    // Three MiB and 123 bytes, so the file ends partway into a page.
    const std::string content_ = random_bytes(3 * kMiB + 123);
};

TEST_F(FileSourceTest, AViewReadsNoFurtherThanThePageItsLastByteLiesIn) {
    const struct {
        std::uint64_t offset;
        std::size_t length;
        std::uint64_t fails_at;  // a bad byte past that page
    } cases[] = {
        {100'000, 36, 100'000 + kPage},
        {100'000, 4, 102'400},  // the next page's first byte
        {kPage - 1, 2, 2 * kPage},
        {3 * kMiB, 123, 3 * kMiB + 122 + 1},  // the file ends first
    };
    // Each case sets a failing byte just past the page that the view's last byte lies in, so the
    // view succeeds only if FileSource stopped reading at that page's end.
    for (const auto& c : cases) {
        test_support::FaultySystemCalls calls;
        calls.reads_fail_at = c.fails_at;
        const ReplacedSystemCalls replaced(calls);
        const FileDescriptor file = open();
        FileSource source(file);
        EXPECT_EQ(text_of(source.view(c.offset, c.length)), content_.substr(c.offset, c.length))
            << c.offset;
        // For offset 100000 and length 36, the last byte 100035 lies in the page 98304..102400, so
        // at most 2400 bytes may be read.
        const std::uint64_t page_end = (c.offset + c.length - 1) / kPage * kPage + kPage;
        EXPECT_LE(calls.read_by_pread, page_end - c.offset) << c.offset;
    }
}

TEST_F(FileSourceTest, AWalkGoingForwardIsReadAheadOfButNotFailedByWhatLiesAhead) {
    test_support::FaultySystemCalls calls;
    calls.reads_fail_at = 300'000;
    const ReplacedSystemCalls replaced(calls);
    const FileDescriptor file = open();
    FileSource source(file);
    // Pages of 100 bytes one after the other, up to the bad byte.
    for (std::uint64_t at = 0; at + 100 <= 300'000; at += 100) {
        ASSERT_EQ(text_of(source.view(at, 100)), content_.substr(at, 100)) << at;
    }
    // The earlier views succeed even though reading ahead would reach 300000; this one, ending at
    // 300049, needs the bad byte and throws.
    EXPECT_THROW(source.view(299'950, 100), ReadError);
    // Reading ahead, the walk cost a few large reads, not one a page.
    test_support::FaultySystemCalls counting;
    const ReplacedSystemCalls counted(counting);
    FileSource fresh(file);
    for (std::uint64_t at = 0; at < kMiB; at += 100) {
        fresh.view(at, 100);
    }
    // A MiB in 100-byte views is 10486 views, yet at most 20 preads may serve them.
    EXPECT_LE(counting.preads, 20u);
}

TEST_F(FileSourceTest, AFailingReadNamesTheFileAndThePageItFailsIn) {
    test_support::FaultySystemCalls calls;
    calls.reads_fail_at = 200'000;
    const ReplacedSystemCalls replaced(calls);
    const FileDescriptor file = open();
    FileSource source(file);
    try {
        source.view(190'000, 20'000);
        FAIL() << "the view read the bad byte";
    } catch (const ReadError& failure) {
        // 200000 lies in the page starting at 196608 (48 × 4096), and the error gives that page's
        // start, not the bad byte.
        EXPECT_EQ(failure.offset(), 196'608u);
        EXPECT_EQ(std::string(failure.what()),
                  "Cannot read '" + path_ + "' at offset 196608: " + system_reason(EIO));
    }
    // The bytes before the bad page were read, and can be seen.
    EXPECT_EQ(text_of(source.view(190'000, 6'000)), content_.substr(190'000, 6'000));
    // Any view that touches the bad page fails again.
    EXPECT_THROW(source.view(199'999, 2), ReadError);
}

TEST_F(FileSourceTest, ViewsGiveTheFileBytesWhereverTheyFall) {
    const FileDescriptor file = open();
    FileSource source(file);
    std::mt19937_64 random(5);
    std::uint64_t at = 0;
    for (int i = 0; i < 3000; ++i) {
        // Mostly forward in small steps, as walks go; now and then a jump
        // back or a long view, which moves or refills the window.
        const std::uint64_t roll = random() % 100;
        // Four rolls in five step forward by under 300 bytes; the rest jump to any offset in the
        // file.
        at = roll < 80 ? at + random() % 300 : random() % content_.size();
        // Rolls ending in 0 ask for up to kMostViewed + 9 bytes, more than a view may give.
        const std::size_t length =
            roll % 10 == 0 ? random() % (ByteSource::kMostViewed + 10) : random() % 700;
        // A view is clipped to kMostViewed and to the file's end, and is empty once at lies past
        // the end, as forward steps can carry it.
        const std::size_t expected =
            at < content_.size()
                ? std::min<std::size_t>({length, ByteSource::kMostViewed, content_.size() - at})
                : 0;
        const auto view = source.view(at, length);
        ASSERT_EQ(view.size(), expected) << at << " " << length;
        // min keeps substr in range when at lies past the file's end.
        ASSERT_EQ(text_of(view),
                  content_.substr(std::min<std::size_t>(at, content_.size()), expected))
            << at << " " << length;
    }
}

TEST(ByteSource, TellsWhereTheHolesAre) {
    MemorySource memory(std::as_bytes(std::span("abc", 3)));
    EXPECT_EQ(memory.next_data(1).begin, 1u);
    // Memory has no holes: from 1, the data runs to its end at 3.
    EXPECT_EQ(memory.next_data(1).end, 3u);

    const test_files::ScratchDirectory scratch;
    const std::string path = scratch.path("sparse.bin");
    constexpr std::uint64_t kSize = 8 * kMiB;
    test_files::write_sparse_file(path, kSize, {{0, "RIFF"}, {4 * kMiB, "data"}});
    // A file system that fills the holes in leaves no holes to find, so the test is skipped.
    if (test_files::allocated_bytes(path) >= kSize / 2) {
        GTEST_SKIP() << "the file system here keeps no holes";
    }
    const struct {
        std::uint64_t offset;
        Extent data;
    } cases[] = {
        {0, {0, kPage}},
        {100, {100, kPage}},
        {kPage, {4 * kMiB, 4 * kMiB + kPage}},
        {kMiB, {4 * kMiB, 4 * kMiB + kPage}},
        {4 * kMiB + 10, {4 * kMiB + 10, 4 * kMiB + kPage}},
        {4 * kMiB + kPage, {kSize, kSize}},
        {kSize, {kSize, kSize}},
    };
    // Runs once with SEEK_DATA answered and once with it refused; when refused, every offset
    // before the end is taken as data up to the file's end.
    for (const bool told : {true, false}) {
        test_support::FaultySystemCalls calls;
        calls.refuse_seek_data = !told;
        const ReplacedSystemCalls replaced(calls);
        const FileDescriptor file =
            FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
        FileSource source(file);
        for (const auto& c : cases) {
            const Extent data = source.next_data(c.offset);
            const Extent expected = told || c.offset >= kSize ? c.data : Extent{c.offset, kSize};
            EXPECT_EQ(data.begin, expected.begin) << c.offset << (told ? "" : ", holes not told");
            EXPECT_EQ(data.end, expected.end) << c.offset << (told ? "" : ", holes not told");
        }
    }
}

}  // namespace
}  // namespace carving
