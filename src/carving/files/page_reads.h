#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "carving/files/file_descriptor.h"

namespace carving {

// What a failing read is narrowed down to, to name where it fails: disks fail
// whole sectors, and the page cache reads whole pages.
inline constexpr std::uint64_t kReadPageBytes = 4096;

// The offset of the page that holds `offset`, as a ReadError names it.
constexpr std::uint64_t page_of(std::uint64_t offset) noexcept {
    return offset / kReadPageBytes * kReadPageBytes;
}

struct PageReads {
    std::size_t read = 0;  // bytes read into the buffer's start
    int failure = 0;       // the system's code for the read at offset + read; 0 when none failed
};

// Fills `buffer` from `offset` on one 4 KiB page at a time, for a read of it
// that failed: it stops at the file's end or at the first page whose read
// fails, so that every byte before that page is read and the page is known.
PageReads read_page_by_page(const FileDescriptor& file, std::uint64_t offset,
                            std::span<std::byte> buffer);

}  // namespace carving
