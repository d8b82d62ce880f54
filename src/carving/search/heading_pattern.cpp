/*
 * Holds a heading as per-place value and mask bytes, a byte b fitting place k when b & mask equals
 * value; construction makes every place exact, and the two modifiers loosen places afterward.
 */
#include "carving/search/heading_pattern.h"

#include <algorithm>
#include <string>

#include "carving/files/error.h"

namespace carving {
namespace {

constexpr std::byte kAllBits{0xFF};
constexpr std::byte kCaseBit{0x20};

bool is_ascii_letter(std::byte b) noexcept {
    // Clearing 0x20 maps 'a' (0x61) to 'A' (0x41), so one range test covers both cases.
    const auto upper = static_cast<unsigned char>(b & ~kCaseBit);
    return upper >= 'A' && upper <= 'Z';
}

}  // namespace

HeadingPattern::HeadingPattern(std::span<const std::byte> bytes) {
    if (bytes.empty() || bytes.size() > kLongest) {
        throw Error("A heading holds 1 to " + std::to_string(kLongest) + " bytes, not " +
                    std::to_string(bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), value_.begin());
    std::fill_n(mask_.begin(), bytes.size(), kAllBits);
    size_ = static_cast<std::uint8_t>(bytes.size());
}

void HeadingPattern::take_any_byte_at(std::size_t k) noexcept {
    // A zero mask with a zero value takes every byte, since b & 0 is always 0.
    value_[k] = mask_[k] = std::byte{0};
}

void HeadingPattern::take_either_letter_case() noexcept {
    for (std::size_t k = 0; k < size_; ++k) {
        // Only exact places change, so any-byte places stay as they are; clearing 0x20 in the
        // value too keeps (b & mask) == value true for both cases.
        if (mask_[k] == kAllBits && is_ascii_letter(value_[k])) {
            mask_[k] = ~kCaseBit;
            value_[k] &= ~kCaseBit;
        }
    }
}

bool HeadingPattern::exact() const noexcept {
    return std::all_of(mask_.begin(), mask_.begin() + size_,
                       [](std::byte mask) { return mask == kAllBits; });
}

bool HeadingPattern::stands_at(const std::byte* p) const noexcept {
    for (std::size_t k = 0; k < size_; ++k) {
        if (!takes(k, p[k])) {
            return false;
        }
    }
    return true;
}

bool HeadingPattern::takes_zeros() const noexcept {
    return std::all_of(value_.begin(), value_.begin() + size_,
                       [](std::byte value) { return value == std::byte{0}; });
}

}  // namespace carving
