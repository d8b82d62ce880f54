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
    virtual void found(std::span<const std::uint64_t> offsets) = 0;
    virtual void scan_finished(std::uint64_t size) = 0;
};

enum class SearchOutcome {
    not_mapped,  // only the size was reported (an empty file cannot be mapped)
    completed,
};

// Searches a whole open file, through one read-only mapping, for every offset
// at which the signature stands. Opening is the caller's, who decides what a
// file that cannot be opened means. Failures (the size, a fault in the
// mapping) throw Error; what was reported before stays reported.
SearchOutcome search_file(const FileDescriptor& file, const Signature& signature,
                          SearchObserver& observer);

// The reported position of an occurrence: correction + offset, or an Error
// when that leaves the 64-bit range.
std::int64_t corrected_position(std::int64_t correction, std::uint64_t offset);

}  // namespace carving
