#pragma once

#include <cstdint>

#include "carving/files/file_descriptor.h"

namespace carving {

// A stretch [begin, end) of a file.
struct Extent {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// Where a file's data lies, as its file system tells (SEEK_DATA and
// SEEK_HOLE, through the system-call seam, which emulates them on Windows);
// the rest are holes, which read as zeros. Where the file system tells no
// holes, or for a block device, the whole file is data.
class DataExtents {
  public:
    DataExtents(const FileDescriptor& file, std::uint64_t size) noexcept
        : file_(file), size_(size) {}

    // The first stretch of data at or after `from` (< size), up to the hole
    // that ends it; {size, size} when only a hole is left.
    Extent next(std::uint64_t from);

  private:
    const FileDescriptor& file_;
    std::uint64_t size_;
    bool told_ = true;
};

}  // namespace carving
