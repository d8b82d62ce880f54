#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "carving/search/heading_pattern.h"
#include "carving/search/signature_scan.h"

namespace carving {

// An occurrence of one heading of a set: its offset and the heading's index.
struct HeadingHit {
    std::uint64_t offset;
    std::uint32_t heading;
    friend bool operator==(const HeadingHit&, const HeadingHit&) = default;
};

// The tables of the vector scan of any set of headings, many literals at
// once in the way of the Teddy algorithm: the headings fall into up to eight
// buckets, one bit of a byte each, and for each of the first `places` places
// (up to four, no more than the longest heading has) a bucket's bit stands
// in the entry of each low half and each high half of a byte that a heading
// of the bucket takes there (any byte past a heading's end). Where both
// halves of the bytes at every place have the bit, a heading of that bucket
// may stand; the scan then compares each of them.
struct HeadingBuckets {
    static constexpr std::size_t kBuckets = 8;
    static constexpr std::size_t kMostPlaces = 4;

    std::size_t places = 0;
    // Both 128-bit lanes hold the same 16 entries: vpshufb looks up within a lane.
    std::array<std::array<unsigned char, 32>, kMostPlaces> low{};
    std::array<std::array<unsigned char, 32>, kMostPlaces> high{};
    // The headings of each bucket, in ascending order.
    std::array<std::vector<std::uint32_t>, kBuckets> headings;
};

// A set of headings made ready for scans, once for all the blocks of a file.
class HeadingSet {
  public:
    explicit HeadingSet(std::vector<HeadingPattern> headings);

    std::span<const HeadingPattern> headings() const noexcept { return headings_; }
    // The bytes of the longest heading, and of the shortest (0 without any).
    std::size_t longest() const noexcept { return longest_; }
    std::size_t shortest() const noexcept { return shortest_; }

    // The same headings as signatures, where each is four exact bytes;
    // empty otherwise.
    std::span<const Signature> signatures() const noexcept { return signatures_; }

    const HeadingBuckets& buckets() const noexcept { return buckets_; }

    // Whether some heading may stand at p, from its first two bytes p[0] and
    // p[1]: false only where none does.
    bool may_stand_at(const std::byte* p) const noexcept {
        const auto pair = static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
        return (pairs_[pair / 64] >> (pair % 64) & 1) != 0;
    }

  private:
    std::vector<HeadingPattern> headings_;
    std::vector<Signature> signatures_;
    std::size_t longest_ = 0;
    std::size_t shortest_ = 0;
    // One bit for each pair of first two bytes some heading can begin with
    // (a heading of one byte, with any byte after it).
    std::array<std::uint64_t, 65536 / 64> pairs_{};
    HeadingBuckets buckets_;
};

// Finds every offset at which any heading of a set stands wholly inside the
// data, in one pass over it, in ascending order of offset and, at one offset,
// of heading index (the same heading given twice is found twice). Resumable
// as SignatureScanner is: each next() fills `hits` with the next occurrences
// and returns how many; 0 means the scan is complete.
//
// Where the processor can (AVX2), 32 offsets are looked at a time: up to
// kMostVectorHeadings headings of four exact bytes each compared whole (first
// sieved 128 offsets at a time, one lookup at each of three places, where
// their bytes there lie below 0x80), any other set through its buckets;
// elsewhere a filter of the first two bytes comes before exact compares. A
// set of one heading of four exact bytes takes SignatureScanner's scan.
class HeadingSetScanner {
  public:
    static constexpr std::size_t kMostVectorHeadings = 8;

    // The set must outlive the scanner.
    HeadingSetScanner(std::span<const std::byte> data, const HeadingSet& set) noexcept;

    // Reads the data and nothing else. `hits` must have room for at least as
    // many occurrences as there are headings (all those at one offset).
    std::size_t next(std::span<HeadingHit> hits) noexcept;

    std::uint64_t position() const noexcept { return position_; }

  private:
    std::size_t next_of_single(std::span<HeadingHit> hits) noexcept;

    std::span<const std::byte> data_;
    const HeadingSet& set_;
    std::size_t position_ = 0;
    std::optional<SignatureScanner> single_;
    bool vector_path_;
    bool buckets_path_;
};

// The plain offset-by-offset comparison every faster path must agree with,
// from `position` on, which it advances; the same contract as next().
std::size_t scan_headings_portable(std::span<const std::byte> data,
                                   std::span<const HeadingPattern> headings, std::size_t& position,
                                   std::span<HeadingHit> hits) noexcept;

// The paths behind next(), for tests to hold against the plain one.
std::size_t scan_headings_filtered(std::span<const std::byte> data, const HeadingSet& set,
                                   std::size_t& position, std::span<HeadingHit> hits) noexcept;
// Only where heading_vectors_supported(), for at most kMostVectorHeadings
// headings of four exact bytes.
std::size_t scan_headings_avx2(std::span<const std::byte> data, std::span<const Signature> headings,
                               std::size_t& position, std::span<HeadingHit> hits) noexcept;
// Only where heading_vectors_supported(), for any set.
std::size_t scan_headings_buckets_avx2(std::span<const std::byte> data, const HeadingSet& set,
                                       std::size_t& position, std::span<HeadingHit> hits) noexcept;
bool heading_vectors_supported() noexcept;
// The plain comparison of headings of four exact bytes, for the last few
// offsets of the vector path.
std::size_t scan_signatures_portable(std::span<const std::byte> data,
                                     std::span<const Signature> headings, std::size_t& position,
                                     std::span<HeadingHit> hits) noexcept;

}  // namespace carving
