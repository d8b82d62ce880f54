/*
 * Tests read_in_sectors, which reads any byte range from a source that only takes whole, aligned
 * sectors. The checks run it against a fake disk that counts its reads and fails misaligned ones
 * with EINVAL. Every range in the first test must come back byte for byte from a single read of
 * the disk. The second test covers reads that reach or pass the end, and failures passed on as -1
 * with errno kept.
 */
#include "carving/files/sector_reads.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace carving {
namespace {

// A disk of `bytes` that, as a raw device does, refuses every read that is
// not of whole sectors into a buffer aligned to them.
struct Disk {
    std::string bytes;
    std::size_t sector = 512;
    int reads = 0;

    ssize_t operator()(std::uint64_t offset, void* buffer, std::size_t size) {
        ++reads;
        // The offset, the size and the buffer address must each be a multiple of sector, so
        // read_in_sectors has to widen the range to sector bounds and read into an aligned buffer
        // of its own.
        if (offset % sector != 0 || size % sector != 0 ||
            reinterpret_cast<std::uintptr_t>(buffer) % sector != 0) {
            errno = EINVAL;
            return -1;
        }
        // At or past the end the disk returns 0, as at end of file; otherwise n is clipped to what
        // remains, e.g. offset 4050 of 4096 bytes gives at most 46.
        if (offset >= bytes.size()) {
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(size, bytes.size() - offset);
        bytes.copy(static_cast<char*>(buffer), n, offset);
        return static_cast<ssize_t>(n);
    }
};

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The bytes repeat only every 251 positions, which no sector size here divides, so bytes
        // taken from the wrong offset do not match.
        bytes[i] = static_cast<char>(i * 131 % 251);
    }
    return bytes;
}

TEST(SectorReads, AnyRangeOfADiskOfWholeSectors) {
    struct Case {
        std::uint64_t offset;
        std::size_t size;
        std::size_t sector;
    };
    // {511, 2, 512} straddles a sector boundary and needs bytes 0..1023; {8191, 4097, 4096} spans
    // 8191..12287, the whole of sectors 1 and 2 of 4096.
    const std::vector<Case> cases = {{0, 512, 512},     {1, 1, 512},     {511, 2, 512},
                                     {700, 3000, 512},  {4095, 1, 4096}, {12345, 65536, 4096},
                                     {8191, 4097, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size));
        Disk disk{pattern(1 << 17), c.sector};
        std::string got(c.size, '?');
        const ssize_t n = read_in_sectors(c.offset, got.data(), got.size(), c.sector,
                                          [&](std::uint64_t at, void* buffer, std::size_t size) {
                                              return disk(at, buffer, size);
                                          });
        ASSERT_EQ(n, static_cast<ssize_t>(c.size));
        EXPECT_EQ(got, disk.bytes.substr(c.offset, c.size));
        // One read of the disk per case means the widened range is fetched in a single call, not
        // sector by sector.
        EXPECT_EQ(disk.reads, 1);
    }
}

TEST(SectorReads, TheEndOfTheDiskAndItsFailures) {
    Disk disk{pattern(4096), 512};
    const auto read = [&](std::uint64_t at, void* buffer, std::size_t size) {
        return disk(at, buffer, size);
    };
    std::string got(100, '?');
    // 4050 + 100 runs past the 4096-byte end, so only 4096 - 4050 = 46 bytes come back.
    EXPECT_EQ(read_in_sectors(4050, got.data(), got.size(), 512, read), 46);
    EXPECT_EQ(got.substr(0, 46), disk.bytes.substr(4050));
    EXPECT_EQ(read_in_sectors(4096, got.data(), got.size(), 512, read), 0);
    EXPECT_EQ(read_in_sectors(9000, got.data(), got.size(), 512, read), 0);
    const auto failing = [](std::uint64_t, void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    // The source's -1 is returned as it is, and its errno survives to the caller.
    EXPECT_EQ(read_in_sectors(10, got.data(), got.size(), 512, failing), -1);
    EXPECT_EQ(errno, EIO);
    // Sectors of 500 bytes widen the range to multiples of 500, which this 512-byte disk refuses;
    // its EINVAL is what the caller sees.
    EXPECT_EQ(read_in_sectors(10, got.data(), got.size(), 500, read), -1);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace
}  // namespace carving
