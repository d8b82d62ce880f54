#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace command_line {

// The bytes a RIFF header needs to be read: "RF64" and "BW64" keep their
// 64-bit size in a ds64 chunk that ends here.
inline constexpr std::size_t kRiffHeaderBytes = 28;

// The length of the file whose header stands at the front of `header`, as
// the header says, or nothing when it names none that can be read:
// - "RIFF": 8 + the little-endian 32-bit size at offset 4, plus one pad byte
//   when that size is odd and the byte lies within `available`;
// - "RIFX": the same with the size big-endian;
// - "RF64" or "BW64" whose size at offset 4 reads 0xFFFFFFFF: 8 + the 64-bit
//   little-endian size at offset 20 of the ds64 chunk that follows "WAVE"
//   (its id at offset 12).
// A size below 4, a RIFF or RIFX size of 0xFFFFFFFF, an RF64 or BW64 without
// that ds64 chunk, or a header cut short give nothing. `available` is how
// many bytes the data file holds from the header on. A length beyond the
// 64-bit range reads as the largest value.
std::optional<std::uint64_t> riff_length(std::span<const unsigned char> header,
                                         std::uint64_t available);

}  // namespace command_line
