// Integer text against a reference written apart from it, plainly after the
// grammar: leading spaces; then an optional sign and decimal digits within the
// 64-bit signed range, or "$", "x", "X", "0x" or "0X" and one to eight
// hexadecimal digits read as a 32-bit pattern; and nothing after.
// Canonical decimals must be exactly what rendering gives.
#include "carving/text/integer_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "reference_digits.h"

namespace {

std::optional<std::int64_t> reference(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    text.remove_prefix(i);
    std::size_t prefix = 0;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        prefix = 2;
    } else if (text.starts_with("$") || text.starts_with("x") || text.starts_with("X")) {
        prefix = 1;
    }
    if (prefix > 0) {
        const std::string_view digits = text.substr(prefix);
        if (digits.empty() || digits.size() > 8) {
            return std::nullopt;
        }
        std::uint32_t pattern = 0;
        for (const char c : digits) {
            const int d = digit_value(c, 16);
            if (d < 0) {
                return std::nullopt;
            }
            pattern = pattern * 16 + static_cast<std::uint32_t>(d);
        }
        return static_cast<std::int32_t>(pattern);
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    __int128 value = 0;
    for (const char c : text) {
        const int d = digit_value(c, 10);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * 10 + d;
        if (value > (__int128{1} << 64)) {
            return std::nullopt;  // far out of range already
        }
    }
    value = negative ? -value : value;
    if (value < INT64_MIN || value > INT64_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (carving::try_parse_integer_text(text) != reference(text)) {
        std::abort();
    }
    const auto canonical = carving::parse_canonical_decimal(text);
    const auto decimal = reference(text);
    const bool rendered = decimal && carving::render_decimal(*decimal) == text;
    if (canonical.has_value() != rendered || (canonical && canonical != decimal)) {
        std::abort();
    }
    return 0;
}
