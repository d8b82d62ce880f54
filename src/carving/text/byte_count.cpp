/*
 * Parses a count of bytes from the command line. An optional 0x prefix chooses base 16. The digits
 * are added up with an overflow check against kMostBytes. Whatever follows the digits is read as a
 * single suffix that shifts the value left. Every rejection goes through refuse, which throws an
 * Error that quotes the whole text and says why it fails.
 */
#include "carving/text/byte_count.h"

#include <optional>
#include <string>

#include "carving/files/error.h"

namespace carving {
namespace {

[[noreturn]] void refuse(std::string_view text, std::string_view why) {
    // Appended, not put together with +: GCC 12 wrongly warns of an
    // overlapping copy in "'" + std::string(text) when it optimises.
    std::string message(1, '\'');
    message.append(text).append("' ").append(why);
    throw Error(message);
}

[[noreturn]] void refuse_as_too_large(std::string_view text) {
    refuse(text, "is too large; the most is 9223372036854775807 (2^63 - 1)");
}

std::optional<unsigned> digit_value(char c, unsigned base) {
    // Starting at base makes any non-digit fail the value < base test. In base 10, 'a'..'f' give
    // 10..15 and fail too, so "10a" stops at 'a' and is refused as a bad suffix.
    unsigned value = base;
    if (c >= '0' && c <= '9') {
        value = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
        value = static_cast<unsigned>(c - 'a') + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = static_cast<unsigned>(c - 'A') + 10;
    }
    return value < base ? std::optional<unsigned>(value) : std::nullopt;
}

// How many bits a suffix shifts the number by.
std::optional<unsigned> suffix_shift(std::string_view suffix) {
    if (suffix == "K") {
        return 10;
    }
    if (suffix == "M") {
        return 20;
    }
    if (suffix == "G") {
        return 30;
    }
    if (suffix == "T") {
        return 40;
    }
    return std::nullopt;
}

}  // namespace

std::uint64_t parse_byte_count(std::string_view text) {
    if (text.empty()) {
        refuse(text, "is no count of bytes: it is empty");
    }
    if (text.front() == '-' || text.front() == '+') {
        refuse(text, "is no count of bytes: a count takes no sign");
    }
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const unsigned base = hex ? 16 : 10;
    std::size_t at = hex ? 2 : 0;
    std::uint64_t value = 0;
    for (; at < text.size(); ++at) {
        const std::optional<unsigned> digit = digit_value(text[at], base);
        if (!digit) {
            break;
        }
        // Refuses before value * base + digit could pass kMostBytes. With value 922337203685477580
        // in base 10, digit 8 gives (kMostBytes - 8) / 10 = 922337203685477579, so it is refused;
        // digit 7 just reaches kMostBytes.
        if (value > (kMostBytes - *digit) / base) {
            refuse_as_too_large(text);
        }
        value = value * base + *digit;
    }
    const std::string_view suffix = text.substr(at);
    // No digit was read. A text that is a suffix alone, such as "M", gets its own message; "KB" or
    // "x1" gets the general one.
    if (at == (hex ? 2U : 0U)) {
        refuse(text, hex ? "is no count of bytes: no hexadecimal digit follows 0x"
                     : suffix_shift(text)
                         ? "is no count of bytes: a suffix needs a number before it"
                         : "is no count of bytes: it begins with no digit "
                           "(decimal, or 0x and hexadecimal digits)");
    }
    if (suffix.empty()) {
        return value;
    }
    const std::optional<unsigned> shift = suffix_shift(suffix);
    if (!shift) {
        std::string why = "is no count of bytes: '";
        why.append(suffix).append(
            "' after the number is none of the suffixes K, M, G, T (powers of 1024)");
        refuse(text, why);
    }
    // The shift must not carry the value past kMostBytes. kMostBytes >> 40 is 8388607, so
    // "8388607T" passes and "8388608T", which is 2^63, is refused.
    if (value > kMostBytes >> *shift) {
        refuse_as_too_large(text);
    }
    return value << *shift;
}

}  // namespace carving
