/*
 * Reads and writes signed 64-bit integer text. try_parse_integer_text skips leading spaces, then
 * sends text with a hexadecimal introducer to a 32-bit pattern reader and everything else to a
 * signed decimal reader. parse_integer_text turns its failure into an Error. render_decimal and
 * parse_canonical_decimal form a pair: the latter accepts only digit strings the former could have
 * produced, checking them in a single pass.
 */
#include "carving/text/integer_text.h"

#include <charconv>
#include <limits>

#include "carving/files/error.h"

namespace carving {
namespace {

std::optional<std::int64_t> parse_hex_pattern(std::string_view digits) {
    // More than eight digits cannot fit 32 bits, so this test also keeps from_chars from
    // overflowing. Empty text, as after a bare "$", is refused.
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t pattern = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pattern, 16);
    if (ec != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    // Reinterpreting as int32 first makes the top bit the sign when the value widens. "80000000"
    // gives -2147483648, while "7FFFFFFF" stays 2147483647.
    return static_cast<std::int32_t>(pattern);
}

std::optional<std::int64_t> parse_signed_decimal(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    // from_chars would accept a second sign after ours; only digits may follow.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    // Accumulate as a magnitude so that the most negative value parses too.
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, 10);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > max + 1) {
            return std::nullopt;
        }
        // Negating max + 1 as an int64 would overflow, so the magnitude 9223372036854775808 maps
        // straight to the minimum.
        return magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                    : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > max) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::optional<std::int64_t> try_parse_integer_text(std::string_view text) {
    // Only spaces are skipped, not tabs. Trailing spaces are left in place, and both readers then
    // fail on them.
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    for (std::string_view introducer : {"0x", "0X", "$", "x", "X"}) {
        if (text.starts_with(introducer)) {
            return parse_hex_pattern(text.substr(introducer.size()));
        }
    }
    return parse_signed_decimal(text);
}

std::int64_t parse_integer_text(std::string_view text) {
    if (auto value = try_parse_integer_text(text)) {
        return *value;
    }
    std::string message;
    message.append("'").append(text).append("' is not a valid integer value");
    throw Error(message);
}

std::string render_decimal(std::int64_t value) {
    char buffer[24];
    // The longest result, -9223372036854775808, is 20 characters, so the 24-byte buffer always
    // holds it.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::optional<std::int64_t> parse_canonical_decimal(std::string_view text) {
    // Checked digit by digit rather than parsed and rendered again: a list
    // file holds tens of millions of these.
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    constexpr std::size_t kMostDigits = 19;  // 9223372036854775807
    if (digits.empty() || digits.size() > kMostDigits) {
        return std::nullopt;
    }
    // "0" alone; no "-0", "007" or the like, which would not read back as typed.
    if (digits.front() == '0' && (negative || digits.size() > 1)) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;  // nineteen digits always fit
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // One past the largest positive value is allowed only with the minus sign, and then it gives
    // the most negative value.
    if (magnitude > kMax + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    // 0 - magnitude wraps modulo 2^64, and the cast reads it back as the negative value: "-5"
    // gives 2^64 - 5, which becomes -5.
    return negative ? static_cast<std::int64_t>(0 - magnitude)
                    : static_cast<std::int64_t>(magnitude);
}

}  // namespace carving
