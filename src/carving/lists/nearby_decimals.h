#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace carving {

// Writes numbers as decimal text, as render_decimal gives them, fast where
// one number shares all but its last four digits with the number before, as
// the positions and offsets of a search do: those leading digits are kept as
// text, and the last four come from a table. Other numbers go through
// std::to_chars.
class NearbyDecimals {
  public:
    static constexpr std::size_t kLongest = 20;  // "-9223372036854775808"

    // Writes value's text at `at`, which must have room for kLongest bytes:
    // the text goes in fixed-size moves, and what lies past its end is left
    // for the caller to overwrite. Returns the text's end.
    char* put(char* at, std::int64_t value) {
        if (value < kLow) {
            return std::to_chars(at, at + kLongest, value).ptr;
        }
        const std::int64_t high = value / kLow;
        if (high != high_) {
            high_ = high;
            high_length_ = static_cast<std::size_t>(
                std::to_chars(high_text_, high_text_ + kLongest, high).ptr - high_text_);
        }
        std::memcpy(at, high_text_, kLongest);
        std::memcpy(at + high_length_,
                    kLowDigits[static_cast<std::size_t>(value - high * kLow)].data(), kLowWidth);
        return at + high_length_ + kLowWidth;
    }

  private:
    static constexpr std::size_t kLowWidth = 4;
    static constexpr std::int64_t kLow = 10000;
    using LowDigits = std::array<std::array<char, kLowWidth>, kLow>;

    // "0000" to "9999".
    static constexpr LowDigits low_digits() {
        LowDigits table{};
        for (std::size_t n = 0; n < table.size(); ++n) {
            std::size_t rest = n;
            for (std::size_t i = kLowWidth; i-- > 0; rest /= 10) {
                table[n][i] = static_cast<char>('0' + rest % 10);
            }
        }
        return table;
    }
    static const LowDigits kLowDigits;

    std::int64_t high_ = -1;  // none yet
    std::size_t high_length_ = 0;
    char high_text_[kLongest] = {};
};

inline constexpr NearbyDecimals::LowDigits NearbyDecimals::kLowDigits =
    NearbyDecimals::low_digits();

}  // namespace carving
