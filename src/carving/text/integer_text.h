#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace carving {

// Integer text, as the Correction and address fields are read:
//   leading spaces, then either
//   - an optional '+' or '-' and decimal digits, within the 64-bit signed range, or
//   - a hexadecimal number introduced by "$", "x", "X", "0x" or "0X" with one to
//     eight digits of either case, read as a 32-bit pattern ("$FFFFFFFF" is -1);
//   and nothing after the number, not even a space.
// Returns nothing for any other text, the empty text included.
std::optional<std::int64_t> try_parse_integer_text(std::string_view text);

// As try_parse_integer_text, but throws Error("'<text>' is not a valid integer value").
std::int64_t parse_integer_text(std::string_view text);

// Signed decimal: a minus sign only for negative values, no leading zeros,
// blanks or plus sign.
std::string render_decimal(std::int64_t value);

// True when text is exactly what render_decimal gives for some value.
std::optional<std::int64_t> parse_canonical_decimal(std::string_view text);

}  // namespace carving
