/*
 * Rereads a failed range in reads that never cross a 4 KiB page boundary, so the first read that
 * fails pinpoints one page, and every byte before it is kept.
 */
#include "carving/files/page_reads.h"

#include <algorithm>

#include "carving/files/error.h"

namespace carving {

PageReads read_page_by_page(const FileDescriptor& file, std::uint64_t offset,
                            std::span<std::byte> buffer) {
    PageReads got;
    while (got.read < buffer.size()) {
        const std::uint64_t at = offset + got.read;
        // Bytes up to the page's end: offset 5000 lies in page 4096, which leaves 8192 - 5000 =
        // 3192.
        const std::size_t page_left = static_cast<std::size_t>(page_of(at) + kReadPageBytes - at);
        try {
            const std::size_t n = file.read_some_at(
                at, buffer.subspan(got.read, std::min(page_left, buffer.size() - got.read)));
            if (n == 0) {
                break;
            }
            got.read += n;
        } catch (const SystemError& failure) {
            got.failure = failure.code().value();
            break;
        }
    }
    return got;
}

}  // namespace carving
