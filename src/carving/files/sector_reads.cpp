/*
 * Reads any byte range through a device that accepts only whole, aligned sectors. It widens the
 * range out to sector bounds, reads into a buffer aligned to the sector size, and copies out the
 * bytes that were asked for.
 */
#include "carving/files/sector_reads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace carving {
namespace {

// At most this much goes through the sector buffer in one read.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 20;

// Frees with the same alignment the block was allocated with, as aligned operator delete requires.
struct AlignedDelete {
    std::size_t alignment;
    void operator()(std::byte* block) const noexcept {
        ::operator delete[](block, std::align_val_t(alignment));
    }
};

}  // namespace

ssize_t read_in_sectors(std::uint64_t offset, void* buffer, std::size_t size,
                        std::size_t sector_size, const SectorReader& read_sectors) {
    // A power of two is required for the alignment; for example 512 & 511 is 0, so 512 passes.
    if (sector_size == 0 || (sector_size & (sector_size - 1)) != 0) {
        errno = EINVAL;
        return -1;
    }
    // The cap bounds the buffer's size; a larger request gets a short count back.
    size = std::min(size, kMostAtOnce);
    const std::uint64_t first = offset - offset % sector_size;
    const std::size_t skipped = static_cast<std::size_t>(offset - first);
    // Example with offset 1000, size 100 and sector size 512: first is 512, skipped is 488, and
    // span is 1099/512*512, which is 1024.
    const std::size_t span = (skipped + size + sector_size - 1) / sector_size * sector_size;
    std::unique_ptr<std::byte[], AlignedDelete> sectors(
        static_cast<std::byte*>(::operator new[](span, std::align_val_t(sector_size))),
        AlignedDelete{sector_size});
    const ssize_t got = read_sectors(first, sectors.get(), span);
    if (got <= 0) {
        return got;
    }
    // A read that ends at or before `offset` gives 0, as at the end of the disk.
    if (static_cast<std::size_t>(got) <= skipped) {
        return 0;
    }
    const std::size_t useful = std::min(size, static_cast<std::size_t>(got) - skipped);
    std::memcpy(buffer, sectors.get() + skipped, useful);
    return static_cast<ssize_t>(useful);
}

}  // namespace carving
