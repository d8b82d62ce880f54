#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace carving {

// The CRC-32 of PNG chunks (and zlib, gzip, zip): polynomial 0x04C11DB7,
// bits reflected, starting from and ending with an all-ones XOR. Feed the
// bytes in any number of calls: crc = png_crc32(part, crc), from crc 0.
std::uint32_t png_crc32(std::span<const std::byte> bytes, std::uint32_t crc = 0) noexcept;
// png_crc32 of `count` zero bytes, in time logarithmic in the count: for a
// chunk over a hole.
std::uint32_t png_crc32_of_zeros(std::uint64_t count, std::uint32_t crc = 0) noexcept;

// The CRC-32 of Ogg pages: the same polynomial, bits not reflected, from 0
// and without a final XOR.
std::uint32_t ogg_crc32(std::span<const std::byte> bytes, std::uint32_t crc = 0) noexcept;

}  // namespace carving
