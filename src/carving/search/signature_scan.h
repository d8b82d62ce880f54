#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace carving {

using Signature = std::array<std::byte, 4>;

// Finds every offset i at which the four bytes i..i+3 equal the signature,
// overlapping occurrences included, in ascending order. Resumable: each call
// of next() fills `hits` with the next occurrences and returns how many it
// wrote (entries past those may be overwritten); 0 means the scan is
// complete. Reports exactly what scan_portable reports, call by call, at the
// speed of the fastest path this processor has.
class SignatureScanner {
  public:
    SignatureScanner(std::span<const std::byte> data, Signature signature) noexcept
        : data_(data), signature_(signature) {}

    // Reads the data and nothing else.
    std::size_t next(std::span<std::uint64_t> hits) noexcept;

    // The first offset not yet examined.
    std::uint64_t position() const noexcept { return position_; }

  private:
    std::span<const std::byte> data_;
    Signature signature_;
    std::size_t position_ = 0;
};

// The plain offset-by-offset comparison that every faster path must agree
// with. Same contract as SignatureScanner::next, starting at `position`,
// which it advances.
std::size_t scan_portable(std::span<const std::byte> data, Signature signature,
                          std::size_t& position, std::span<std::uint64_t> hits) noexcept;

}  // namespace carving
