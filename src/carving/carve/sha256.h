#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace carving {

// SHA-256 (FIPS 180-4) over bytes fed in any number of parts.
class Sha256 {
  public:
    Sha256() noexcept;
    void add(std::span<const std::byte> bytes) noexcept;
    // The digest as 64 lower-case hex digits; the object is spent after this.
    std::string hex_digest() noexcept;

  private:
    void compress(const std::byte* block) noexcept;

    std::array<std::uint32_t, 8> state_;
    std::array<std::byte, 64> pending_{};
    std::size_t pending_length_ = 0;
    std::uint64_t total_length_ = 0;
};

}  // namespace carving
