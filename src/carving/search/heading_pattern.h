#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "carving/search/signature_scan.h"

namespace carving {

// A heading as carve and find --kind look for it: 1 to 16 byte places, each
// an exact byte, any byte, or an ASCII letter in either case. A place holds
// the bits it compares and the value they must have: an exact byte compares
// all eight, any byte none, a letter in either case all but 0x20, the bit
// that tells 'a' from 'A'. Each place's bytes are thus every combination of
// some low halves with some high halves, which the vector scans rely on.
class HeadingPattern {
  public:
    static constexpr std::size_t kLongest = 16;

    // Exactly these bytes. Throws Error unless there are 1 to 16.
    explicit HeadingPattern(std::span<const std::byte> bytes);
    explicit HeadingPattern(const Signature& signature)
        : HeadingPattern(std::span<const std::byte>(signature)) {}

    // Place k (below size()) takes any byte.
    void take_any_byte_at(std::size_t k) noexcept;
    // Each ASCII letter of an exact place takes either case.
    void take_either_letter_case() noexcept;

    std::size_t size() const noexcept { return size_; }
    // Whether every place is one exact byte.
    bool exact() const noexcept;
    // Whether the bytes at p, of which there must be size(), are this heading.
    bool stands_at(const std::byte* p) const noexcept;
    // Whether place k takes the byte b.
    bool takes(std::size_t k, std::byte b) const noexcept { return (b & mask_[k]) == value_[k]; }
    // The bits place k compares, and the value they must have.
    std::byte mask(std::size_t k) const noexcept { return mask_[k]; }
    std::byte value(std::size_t k) const noexcept { return value_[k]; }
    // Whether a run of zero bytes holds this heading.
    bool takes_zeros() const noexcept;

    friend bool operator==(const HeadingPattern&, const HeadingPattern&) = default;

  private:
    std::array<std::byte, kLongest> value_{};
    std::array<std::byte, kLongest> mask_{};
    std::uint8_t size_ = 0;
};

}  // namespace carving
