/*
 * Drives parse_byte_count through tables of texts: accepted forms with their values, and refused
 * ones with the exact message that must follow the quoted text in the Error thrown. One
 * parameterized test takes both kinds, telling them apart by whether refusal is empty, so the
 * three suites differ only in their rows. The helpers below build rows so each shared message
 * ending is spelled once.
 */
#include "carving/text/byte_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "carving/files/error.h"

namespace carving {
namespace {

// A text and what it reads as: its value, or the message that refuses it.
struct ByteCountCase {
    std::string text;
    std::uint64_t value;
    std::string refusal;  // after the quoted text; empty when the text is taken
    friend void PrintTo(const ByteCountCase& c, std::ostream* out) { *out << "'" << c.text << "'"; }
};

// value is only compared for taken rows; refused rows carry 0, which is never checked.
ByteCountCase taken(const char* text, std::uint64_t value) {
    return {text, value, {}};
}
ByteCountCase refused(const char* text, std::string refusal) {
    return {text, 0, refusal};
}

class ByteCountTest : public ::testing::TestWithParam<ByteCountCase> {};

TEST_P(ByteCountTest, ReadsEveryFormAndRefusesTheRestByName) {
    const ByteCountCase& c = GetParam();
    if (c.refusal.empty()) {
        EXPECT_EQ(parse_byte_count(c.text), c.value);
        return;
    }
    try {
        const std::uint64_t value = parse_byte_count(c.text);
        // Reached only when no Error was thrown; an exception of another type is not caught here
        // and fails the test on its own.
        ADD_FAILURE() << "taken as " << value;
    } catch (const Error& failure) {
        // The whole message is compared, so the quotes around the text and the single space before
        // the refusal are checked too.
        EXPECT_EQ(std::string(failure.what()), "'" + c.text + "' " + c.refusal);
    }
}

// The Forms rows take 9223372036854775807 as kMostBytes, so this bound and that constant must
// agree.
constexpr const char* kTooLarge = "is too large; the most is 9223372036854775807 (2^63 - 1)";
constexpr const char* kNoDigit =
    "is no count of bytes: it begins with no digit (decimal, or 0x and hexadecimal digits)";
constexpr const char* kNoSuffix =
    "after the number is none of the suffixes K, M, G, T (powers of 1024)";

ByteCountCase too_large(const char* text) {
    return refused(text, kTooLarge);
}
ByteCountCase no_digit(const char* text) {
    return refused(text, kNoDigit);
}
// `suffix` is what follows the number.
ByteCountCase no_suffix(const char* text, const char* suffix) {
    // The rest is quoted inside the message: no_suffix("1KB", "KB") expects '1KB' is no count of
    // bytes: 'KB' followed by kNoSuffix.
    return refused(text, std::string("is no count of bytes: '") + suffix + "' " + kNoSuffix);
}

// A suffix multiplies by a power of 1024: 8388607T is (2^23 - 1) x 2^40 = 2^63 - 2^40, just under
// the limit, and 9007199254740991K is (2^53 - 1) x 2^10 = 2^63 - 1024, which is kMostBytes with
// its low ten bits cleared.
INSTANTIATE_TEST_SUITE_P(
    Forms, ByteCountTest,
    ::testing::Values(
        // decimal, leading zeros, and the whole 63-bit range, the 32-bit
        // patterns of the window's hexadecimal rule included
        taken("0", 0), taken("1", 1), taken("007", 7), taken("4294967295", 0xFFFFFFFF),
        taken("4294967296", 0x100000000), taken("9223372036854775807", kMostBytes),
        // hexadecimal after 0x or 0X, digits of either case, more than eight of them
        taken("0x0", 0), taken("0X1f", 31), taken("0xAbCdEf", 0xABCDEF),
        taken("0x80000000", 0x80000000), taken("0xFFFFFFFF", 0xFFFFFFFF),
        taken("0x100000000", 0x100000000), taken("0x00000000000000000001", 1),
        taken("0x7FFFFFFFFFFFFFFF", kMostBytes),
        // the suffixes, after either kind of number
        taken("1K", 1024), taken("64K", 65536), taken("1M", 1 << 20), taken("3G", 3ULL << 30),
        taken("2T", 2ULL << 40), taken("0K", 0), taken("0x10M", 16ULL << 20),
        taken("8388607T", 8388607ULL << 40), taken("9007199254740991K", kMostBytes >> 10 << 10)));

// Each row is at or past 2^63: 8388608T and 9007199254740992K are exactly 2^63, and
// 0x200000000000T is 2^45 x 2^40 = 2^85, so a product that overflows 64 bits must be refused, not
// wrapped around.
INSTANTIATE_TEST_SUITE_P(
    Limits, ByteCountTest,
    ::testing::Values(too_large("9223372036854775808"), too_large("18446744073709551616"),
                      too_large("99999999999999999999999999"), too_large("0x8000000000000000"),
                      too_large("0xFFFFFFFFFFFFFFFFFF"), too_large("8388608T"),
                      too_large("9007199254740992K"), too_large("0x200000000000T")));

// Only the four upper-case suffixes, written right after the number, are taken; a space, a
// fraction, a lower-case letter or a second suffix is reported as the whole rest after the digits.
// 00x10 reads as the number 00 followed by x10, so 0x is an introducer only at the very start.
INSTANTIATE_TEST_SUITE_P(
    Errors, ByteCountTest,
    ::testing::Values(refused("", "is no count of bytes: it is empty"),
                      refused("-1", "is no count of bytes: a count takes no sign"),
                      refused("+1", "is no count of bytes: a count takes no sign"),
                      refused("-0x10", "is no count of bytes: a count takes no sign"),
                      refused("K", "is no count of bytes: a suffix needs a number before it"),
                      refused("T", "is no count of bytes: a suffix needs a number before it"),
                      refused("0x", "is no count of bytes: no hexadecimal digit follows 0x"),
                      refused("0xK", "is no count of bytes: no hexadecimal digit follows 0x"),
                      no_digit("lots"), no_digit(" 1"), no_digit("$10"), no_digit("x10"),
                      no_digit("KiB"), no_suffix("1k", "k"), no_suffix("1m", "m"),
                      no_suffix("1KiB", "KiB"), no_suffix("1KB", "KB"), no_suffix("1KK", "KK"),
                      no_suffix("1P", "P"), no_suffix("1 K", " K"), no_suffix("1 ", " "),
                      no_suffix("1.5M", ".5M"), no_suffix("12x", "x"), no_suffix("0x1G0", "G0"),
                      no_suffix("0x10g", "g"), no_suffix("0X1FZ", "Z"), no_suffix("00x10", "x10"),
                      no_suffix("1e6", "e6")));

}  // namespace
}  // namespace carving
