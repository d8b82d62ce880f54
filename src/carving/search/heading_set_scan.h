#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "carving/search/signature_scan.h"

namespace carving {

// An occurrence of one heading of a set: its offset and the heading's index.
struct HeadingHit {
    std::uint64_t offset;
    std::uint32_t heading;
    friend bool operator==(const HeadingHit&, const HeadingHit&) = default;
};

// Finds every offset at which any of a set of four-byte headings stands, in
// one pass over the data, in ascending order of offset and, at one offset, of
// heading index (the same heading given twice is found twice). Resumable as
// SignatureScanner is: each next() fills `hits` with the next occurrences and
// returns how many; 0 means the scan is complete.
//
// Up to kMostVectorHeadings headings are compared many offsets at a time, where
// the processor can (AVX2); more, or another processor, take a filter of the
// first two bytes and then exact compares.
class HeadingSetScanner {
  public:
    static constexpr std::size_t kMostVectorHeadings = 8;

    HeadingSetScanner(std::span<const std::byte> data, std::span<const Signature> headings);

    // Reads the data and nothing else. `hits` must have room for at least as
    // many occurrences as there are headings (all those at one offset).
    std::size_t next(std::span<HeadingHit> hits) noexcept;

    std::uint64_t position() const noexcept { return position_; }

  private:
    std::span<const std::byte> data_;
    std::vector<Signature> headings_;
    std::size_t position_ = 0;
    bool vector_path_;
};

// The plain offset-by-offset comparison every faster path must agree with,
// from `position` on, which it advances; the same contract as next().
std::size_t scan_headings_portable(std::span<const std::byte> data,
                                   std::span<const Signature> headings, std::size_t& position,
                                   std::span<HeadingHit> hits) noexcept;

// The two paths behind next(), for tests to hold against the plain one.
std::size_t scan_headings_filtered(std::span<const std::byte> data,
                                   std::span<const Signature> headings, std::size_t& position,
                                   std::span<HeadingHit> hits) noexcept;
// Only where heading_vectors_supported(), for at most kMostVectorHeadings.
std::size_t scan_headings_avx2(std::span<const std::byte> data, std::span<const Signature> headings,
                               std::size_t& position, std::span<HeadingHit> hits) noexcept;
bool heading_vectors_supported() noexcept;

}  // namespace carving
