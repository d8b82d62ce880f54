#pragma once

#include <cstdint>
#include <optional>

#include "carving/files/byte_source.h"

namespace carving {

// The png_crc32 of `length` bytes of the source at `at`, from `crc` on, or
// nothing when the source ends first. Holes are not read: their zeros go into
// the CRC all at once.
std::optional<std::uint32_t> png_crc32_of(ByteSource& source, std::uint64_t at,
                                          std::uint64_t length, std::uint32_t crc = 0);

}  // namespace carving
