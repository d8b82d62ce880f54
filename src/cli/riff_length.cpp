/*
 * Reads the total length a RIFF-family header declares. It checks the four-byte id, then reads the
 * size in the byte order that id calls for. RIFF and RIFX sizes go through riff_chunk_length,
 * which adds the eight header bytes and any pad byte. RF64 and BW64 add the header bytes to their
 * ds64 size with saturation.
 */
#include "riff_length.h"

#include <limits>
#include <string_view>

namespace command_line {
namespace {

constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFF;

bool has_id(std::span<const unsigned char> bytes, std::size_t at, std::string_view id) {
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (bytes[at + i] != static_cast<unsigned char>(id[i])) {
            return false;
        }
    }
    return true;
}

std::uint64_t little_endian(std::span<const unsigned char> bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        // Bytes are taken from the highest address down, so the bytes 10 00 00 00 at `at` read as
        // 16.
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

std::uint64_t big_endian(std::span<const unsigned char> bytes, std::size_t at, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

std::uint64_t plus_header(std::uint64_t size) {
    return size > std::numeric_limits<std::uint64_t>::max() - 8
               ? std::numeric_limits<std::uint64_t>::max()
               : size + 8;
}

std::optional<std::uint64_t> riff_chunk_length(std::uint64_t size, std::uint64_t available) {
    // 0xFFFFFFFF is refused in a RIFF or RIFX size field.
    if (size < 4 || size == kSizeInDs64) {
        return std::nullopt;
    }
    // size is at most 0xFFFFFFFE here, so adding 8 cannot overflow; a size of 5 with 20 bytes
    // available gives 13, then 14 with the pad byte.
    const std::uint64_t length = size + 8;
    // A chunk of odd size is followed by a pad byte, when the file has it.
    return size % 2 == 1 && length < available ? length + 1 : length;
}

}  // namespace

std::optional<std::uint64_t> riff_length(std::span<const unsigned char> header,
                                         std::uint64_t available) {
    if (header.size() < 8) {
        return std::nullopt;
    }
    if (has_id(header, 0, "RIFF")) {
        return riff_chunk_length(little_endian(header, 4, 4), available);
    }
    if (has_id(header, 0, "RIFX")) {
        return riff_chunk_length(big_endian(header, 4, 4), available);
    }
    // The ds64 check needs all 28 bytes: ids at offsets 0 and 12, and the 8-byte size at offsets
    // 20 through 27.
    if ((has_id(header, 0, "RF64") || has_id(header, 0, "BW64")) &&
        little_endian(header, 4, 4) == kSizeInDs64 && header.size() >= kRiffHeaderBytes &&
        has_id(header, 12, "ds64")) {
        const std::uint64_t size = little_endian(header, 20, 8);
        if (size < 4) {
            return std::nullopt;
        }
        return plus_header(size);
    }
    return std::nullopt;
}

}  // namespace command_line
