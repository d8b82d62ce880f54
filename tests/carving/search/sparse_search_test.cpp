// Searches of files with holes: what stands in and across the holes is found
// as in the same bytes written out, and the holes are never read.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "byte_fields.h"
#include "carving/search/signature_search.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "sparse_file.h"
#include "windows_skips.h"

namespace carving {
namespace {

using test_files::bytes_of;
using test_files::DataAt;
using test_files::signature_of;

constexpr std::uint64_t kPage = 4096;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Every offset it is given, and whether the search ran to its end.
class Offsets final : public SearchObserver {
  public:
    void size_known(std::uint64_t) override {}
    void scan_started() override {}
    SearchFlow found(std::span<const std::uint64_t> batch) override {
        if (keep) {
            offsets.insert(offsets.end(), batch.begin(), batch.end());
        }
        count += batch.size();
        return SearchFlow::go_on;
    }
    void scan_finished(std::uint64_t) override { finished = true; }

    bool keep = true;
    std::vector<std::uint64_t> offsets;
    std::uint64_t count = 0;
    bool finished = false;
};

// What the offset-by-offset comparison finds in the same bytes written out.
std::vector<std::uint64_t> offsets_in(const std::string& image, const Signature& signature) {
    const auto bytes = bytes_of(image);
    std::vector<std::uint64_t> found;
    std::vector<std::uint64_t> hits(4096);
    std::size_t position = 0;
    while (const std::size_t n = scan_portable(bytes, signature, position, hits)) {
        found.insert(found.end(), hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return found;
}

std::string page_of(char filler, std::uint64_t pages = 1) {
    return std::string(pages * kPage, filler);
}

// Data pages between holes long and short, with signatures that stand across
// the edges of the holes, a stretch of dense data wider than a reading
// buffer, and a hole to the end of the file.
std::vector<DataAt> layout() {
    std::string first = page_of('x');
    first.replace(100, 4, "WAVE");
    first.replace(kPage - 2, 2, std::string("W\0", 2));  // W\0 then the hole's zeros
    std::string after_long_hole = page_of('y');
    after_long_hole.replace(0, 4, "WAVE");  // the hole's zeros, then WAVE
    after_long_hole.back() = 'W';           // then a short hole
    std::string after_short_hole = page_of('z', 2);
    after_short_hole.replace(0, 3, "AVE");
    std::string dense(5 * kMiB / 2, '\0');
    std::mt19937 random(7);
    for (char& c : dense) {
        c = "WAVE\0"[random() % 5];
    }
    return {{0, first},
            {kMiB + kPage, after_long_hole},
            {kMiB + 4 * kPage, after_short_hole},
            {4 * kMiB - 2, "WAVE"},
            {6 * kMiB, dense}};
}
constexpr std::uint64_t kSize = 10 * kMiB + 17;

struct SparseCase {
    const char* name;
    const char* directory;  // nullptr: the temporary directory (a disk here)
    bool holes_told;
};

void PrintTo(const SparseCase& c, std::ostream* out) {
    *out << c.name;
}

class SparseSearch : public ::testing::TestWithParam<SparseCase> {};

// Has the file system give the file written its blocks now: with delayed
// allocation, a block or two of it may otherwise come while it is searched.
void settle_allocation(const std::string& path) {
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fsync(fd), 0);
    ::close(fd);
#else
    (void)path;
#endif
}

TEST_P(SparseSearch, FindsWhatTheBytesHoldWithoutReadingHoles) {
    const SparseCase& c = GetParam();
    if (c.directory != nullptr) {
        SKIP_ON_WINDOWS("tmpfs");
    }
    const test_files::ScratchDirectory scratch(
        c.directory ? std::filesystem::path(c.directory) : std::filesystem::temp_directory_path());
    const std::string path = scratch.path("sparse.bin");
    write_sparse_file(path, kSize, layout());
    const std::string image = test_files::sparse_image(kSize, layout());
    settle_allocation(path);
    const std::uint64_t allocated = test_files::allocated_bytes(path);
    for (const std::string_view text :
         {std::string_view("WAVE"), std::string_view("\0\0\0\0", 4), std::string_view("W\0\0\0", 4),
          std::string_view("\0\0\0W", 4), std::string_view("\0\0WA", 4)}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        test_support::FaultySystemCalls calls;
        calls.refuse_seek_data = !c.holes_told;
        Offsets observer;
        {
            const ReplacedSystemCalls replaced(calls);
            search_file(FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files),
                        signature_of(text), 0, observer);
        }
        EXPECT_TRUE(observer.finished);
        EXPECT_EQ(observer.offsets, offsets_in(image, signature_of(text)));
        if (c.holes_told && allocated < kSize / 2) {
            EXPECT_LE(calls.read_by_pread, allocated);
        }
    }
    EXPECT_EQ(test_files::allocated_bytes(path), allocated);
}

INSTANTIATE_TEST_SUITE_P(Cases, SparseSearch,
                         ::testing::Values(SparseCase{"Disk", nullptr, true},
                                           SparseCase{"DiskHolesNotTold", nullptr, false},
                                           SparseCase{"Tmpfs", "/dev/shm", true},
                                           SparseCase{"TmpfsHolesNotTold", "/dev/shm", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// On tmpfs a hole that is read gets a page: a search of 128 MiB of holes
// allocates nothing, and still finds the zeros at every offset of them.
TEST(SparseSearch, HolesOnTmpfsStayUnallocated) {
    SKIP_ON_WINDOWS("tmpfs");
    const test_files::ScratchDirectory scratch("/dev/shm");
    const std::string path = scratch.path("sparse.bin");
    constexpr std::uint64_t kLarge = 128 * kMiB;
    const std::vector<DataAt> data{{64 * kMiB, "RIFF....WAVE"}};
    write_sparse_file(path, kLarge, data);
    const std::uint64_t allocated = test_files::allocated_bytes(path);
    ASSERT_LE(allocated, 2 * kPage);
    for (const std::string_view text :
         {std::string_view("WAVE"), std::string_view("\0\0\0\0", 4)}) {
        Offsets observer;
        observer.keep = text == "WAVE";
        search_file(FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files),
                    signature_of(text), 0, observer);
        EXPECT_TRUE(observer.finished);
        if (observer.keep) {
            EXPECT_EQ(observer.offsets, std::vector<std::uint64_t>{64 * kMiB + 8});
        } else {
            // Every offset but the 12 + 3 whose four bytes touch the data.
            EXPECT_EQ(observer.count, kLarge - 3 - 15);
        }
    }
    EXPECT_EQ(test_files::allocated_bytes(path), allocated);
}

}  // namespace
}  // namespace carving
