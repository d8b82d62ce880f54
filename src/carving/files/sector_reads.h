#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace carving {

// A disk read straight from the device (as Windows reads \\.\PhysicalDrive0)
// takes only whole sectors: an offset, a size and a buffer address that are
// multiples of the sector size. This reads any range so: the sectors that
// hold it go through a buffer of its own, and the asked-for bytes are copied
// out. `read_sectors(offset, buffer, size)` reads whole sectors and returns
// the count read, 0 at the end of the disk, or -1 with errno set.
using SectorReader = std::function<ssize_t(std::uint64_t offset, void* buffer, std::size_t size)>;

ssize_t read_in_sectors(std::uint64_t offset, void* buffer, std::size_t size,
                        std::size_t sector_size, const SectorReader& read_sectors);

}  // namespace carving
