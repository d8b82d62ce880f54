#pragma once

#include <cstdint>
#include <span>

#include "file_descriptor.h"
#include "signature_scan.h"

namespace carving {

// What a search reports, in this order: the file's size, the start of the
// scan, the occurrences in ascending batches, the end of the scan.
class SearchObserver {
  public:
    virtual ~SearchObserver() = default;
    virtual void size_known(std::uint64_t size) = 0;
    virtual void scan_started() = 0;
    // One batch of occurrences, ascending: each position is offset + correction;
    // last_offset is the offset of the batch's last occurrence (progress).
    virtual void found(std::span<const std::int64_t> positions, std::uint64_t last_offset) = 0;
    virtual void scan_finished(std::uint64_t size) = 0;
};

enum class SearchOutcome {
    not_mapped,  // only the size was reported (an empty file cannot be mapped)
    completed,
};

// Searches a whole open file, through one read-only mapping, for every offset
// at which the signature stands, and reports each as the position
// correction + offset. Opening is the caller's, who decides what a file that
// cannot be opened means. Failures throw Error after the observer has had
// every occurrence before them: the size, a mapping the system refuses
// (MappingError, before the scan starts), a fault in the mapping, and the
// first occurrence whose position lies outside the 64-bit range.
SearchOutcome search_file(const FileDescriptor& file, const Signature& signature,
                          std::int64_t correction, SearchObserver& observer);

}  // namespace carving
