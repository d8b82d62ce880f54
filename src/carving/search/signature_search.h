#pragma once

#include <cstdint>
#include <span>

#include "carving/files/file_descriptor.h"
#include "carving/search/file_blocks.h"
#include "carving/search/search_threads.h"
#include "carving/search/signature_scan.h"

namespace carving {

// What a search reports, in this order: the file's size, the start of the
// scan, the occurrences in ascending batches, the end of the scan.
class SearchObserver {
  public:
    virtual ~SearchObserver() = default;
    virtual void size_known(std::uint64_t size) = 0;
    virtual void scan_started() = 0;
    // One batch of occurrences: their offsets, ascending, never empty. Each
    // is listed at position_of(offset, correction), which lies in range.
    // Saying stop ends the search at once, without scan_finished.
    virtual SearchFlow found(std::span<const std::uint64_t> offsets) = 0;
    virtual void scan_finished(std::uint64_t size) = 0;
};

// The position at which an occurrence at `offset` is listed: correction +
// offset. search_file reports only offsets whose position lies in the 64-bit
// range, where this modular (two's complement) sum is the plain one.
constexpr std::int64_t position_of(std::uint64_t offset, std::int64_t correction) noexcept {
    return static_cast<std::int64_t>(offset + static_cast<std::uint64_t>(correction));
}

// Searches a whole open file for every offset at which the signature
// stands, reading it block by block (walk_file_blocks: flat memory, holes
// never read), on `threads`, each reading stretches of the file of its own;
// the observer hears of everything on the calling thread, in the same order
// whatever the threads. Opening is the caller's, who decides what a file that cannot
// be opened means; an empty file reports its size only. Failures throw Error
// after the observer has had every occurrence before them: the size, a read
// that fails (ReadError, naming the offset), a file that shrank meanwhile,
// and the first occurrence whose position lies outside the 64-bit range.
void search_file(const FileDescriptor& file, const Signature& signature, std::int64_t correction,
                 SearchObserver& observer, const SearchThreads& threads = {});

}  // namespace carving
