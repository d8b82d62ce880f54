#pragma once

#include <cstdint>
#include <string_view>

namespace carving {

// The most a count of bytes can be: 2^63 - 1, the largest file offset.
inline constexpr std::uint64_t kMostBytes = 0x7FFF'FFFF'FFFF'FFFF;

// A count of bytes or an offset, as the command line takes it:
//   decimal digits, or "0x" or "0X" and hexadecimal digits of either case,
//   then at most one suffix: K, M, G or T, which multiply by 2^10, 2^20,
//   2^30 and 2^40 ("64K" is 65536, "0x10M" is 16 MiB),
// the whole at most kMostBytes. Nothing else: no sign, no space anywhere, no
// lower-case suffix (a k, m, g or t reads as a power of 1000 to many) and no
// "KB" or "KiB". Throws Error naming the text and what is wrong with it.
std::uint64_t parse_byte_count(std::string_view text);

}  // namespace carving
