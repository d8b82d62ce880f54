/*
 * Computes two CRC-32 variants with tables built at compile time. The reflected one is for PNG and
 * the direct one for Ogg. Each takes eight bytes per step through eight tables, then finishes the
 * remainder one byte at a time. png_crc32_of_zeros gets the effect of a run of zero bytes by
 * raising a GF(2) matrix of one zero byte to a power. The only state is the constant tables, so
 * any call may come in any order.
 */
#include "carving/carve/formats/crc32.h"

#include <array>

namespace carving {
namespace {

// Eight tables each, so that the loops take eight bytes a step ("slicing by
// eight"): table k gives the CRC of a byte followed by k zero bytes.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables reflected_tables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            // 0xEDB88320 is 0x04C11DB7 with its bits reversed, because the reflected register
            // shifts right.
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            // Entry k passes entry k-1 through one more zero byte: shift out the low byte and fold
            // it back through table 0.
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
    }
    return t;
}

constexpr Tables direct_tables() {
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Putting the byte in the top bits suits a register that shifts left, most significant bit
        // first.
        std::uint32_t c = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 0x80000000u) != 0 ? (c << 1) ^ 0x04C11DB7u : c << 1;
        }
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
        }
    }
    return t;
}

constexpr Tables kReflected = reflected_tables();
constexpr Tables kDirect = direct_tables();

unsigned at(const std::byte* p, std::size_t i) {
    return static_cast<unsigned>(p[i]);
}

std::uint32_t little_word(const std::byte* p) {
    // Byte 0 lands in the low bits, which is the end the reflected register consumes first.
    return at(p, 0) | at(p, 1) << 8 | at(p, 2) << 16 | static_cast<std::uint32_t>(at(p, 3)) << 24;
}

std::uint32_t big_word(const std::byte* p) {
    return static_cast<std::uint32_t>(at(p, 0)) << 24 | at(p, 1) << 16 | at(p, 2) << 8 | at(p, 3);
}

}  // namespace

std::uint32_t png_crc32(std::span<const std::byte> bytes, std::uint32_t crc) noexcept {
    const auto& t = kReflected;
    // Inverting on entry and on exit lets calls chain: crc 0 starts as all ones, and each result
    // is inverted back before the next call uses it.
    std::uint32_t c = ~crc;
    const std::byte* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        const std::uint32_t a = little_word(p) ^ c;
        const std::uint32_t b = little_word(p + 4);
        // The first byte is seven bytes from the end of the step, so it goes through table 7 and
        // the last byte through table 0.
        c = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
            t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    }
    for (; n > 0; --n, ++p) {
        // For 13 bytes, one eight-byte step runs here and five single-byte steps follow.
        c = t[0][(c ^ at(p, 0)) & 0xFF] ^ (c >> 8);
    }
    return ~c;
}

namespace {

// A linear map of the 32-bit CRC register over GF(2): column i is the image
// of bit i.
using Operator = std::array<std::uint32_t, 32>;

std::uint32_t apply(const Operator& op, std::uint32_t value) noexcept {
    std::uint32_t image = 0;
    // The loop stops once no set bits remain in value, so a zero value costs nothing.
    for (std::size_t i = 0; value != 0; ++i, value >>= 1) {
        image ^= (value & 1) != 0 ? op[i] : 0;
    }
    return image;
}

// Column i of the product is bit i sent through first and then through second.
Operator after(const Operator& second, const Operator& first) noexcept {
    Operator product{};
    for (std::size_t i = 0; i < 32; ++i) {
        product[i] = apply(second, first[i]);
    }
    return product;
}

}  // namespace

std::uint32_t png_crc32_of_zeros(std::uint64_t count, std::uint32_t crc) noexcept {
    // One zero byte moves the register by the table alone; count of them is
    // that map raised to the count, by squaring.
    Operator power{};
    for (std::size_t i = 0; i < 32; ++i) {
        const std::uint32_t bit = std::uint32_t{1} << i;
        // One zero byte maps bit i to the table entry of its low byte, XOR the bit shifted right
        // by 8.
        power[i] = kReflected[0][bit & 0xFF] ^ (bit >> 8);
    }
    std::uint32_t c = ~crc;
    // Square and multiply: count 5 (binary 101) applies the one-byte map, then its fourth power.
    // These powers commute, so the order of applying them is free.
    for (; count != 0; count >>= 1, power = after(power, power)) {
        if ((count & 1) != 0) {
            c = apply(power, c);
        }
    }
    return ~c;
}

std::uint32_t ogg_crc32(std::span<const std::byte> bytes, std::uint32_t crc) noexcept {
    const auto& t = kDirect;
    // There is no inversion, so the given crc is the register as it stands.
    std::uint32_t c = crc;
    const std::byte* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        // The bytes are read big-endian because this register consumes its top byte first.
        const std::uint32_t a = big_word(p) ^ c;
        const std::uint32_t b = big_word(p + 4);
        c = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^
            t[3][b >> 24] ^ t[2][(b >> 16) & 0xFF] ^ t[1][(b >> 8) & 0xFF] ^ t[0][b & 0xFF];
    }
    for (; n > 0; --n, ++p) {
        // Each tail byte is XORed into the top byte of the register, the opposite end from the PNG
        // loop.
        c = (c << 8) ^ t[0][(c >> 24) ^ at(p, 0)];
    }
    return c;
}

}  // namespace carving
