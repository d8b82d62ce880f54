/*
 * Tests the integer text readers: try_parse_integer_text, which gives nullopt for any text it
 * refuses; parse_integer_text, which throws an Error naming the text; and the pair render_decimal
 * and parse_canonical_decimal, where only the exact text that rendering produces is read back. The
 * table test compares each row's optional directly, so a refused text and a wrong value fail the
 * same way, with the text printed.
 */
#include "carving/text/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "carving/files/error.h"

namespace carving {
namespace {

struct IntegerTextCase {
    const char* text;
    std::optional<std::int64_t> value;
    friend void PrintTo(const IntegerTextCase& c, std::ostream* out) {
        *out << "'" << c.text << "'";
    }
};

class IntegerTextTest : public ::testing::TestWithParam<IntegerTextCase> {};

TEST_P(IntegerTextTest, ReadsAsTheFieldsDo) {
    const auto& c = GetParam();
    EXPECT_EQ(try_parse_integer_text(c.text), c.value) << "text: '" << c.text << "'";
}

constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();

// Decimals take one sign and leading spaces only, over the full signed 64-bit range. Hexadecimal
// takes no sign and at most eight digits, read as a 32-bit two's-complement pattern, so $FFFFFFFF
// is -1 and $80000000 is -2147483648; a ninth digit is refused even when leading zeros keep the
// value small, as 0x000000001 shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerTextTest,
    ::testing::Values(
        // decimals, signs and leading spaces
        IntegerTextCase{"0", 0}, IntegerTextCase{"100", 100}, IntegerTextCase{"-8", -8},
        IntegerTextCase{"+8", 8}, IntegerTextCase{"   42", 42}, IntegerTextCase{" -7", -7},
        IntegerTextCase{"007", 7}, IntegerTextCase{"-0", 0},
        IntegerTextCase{"9223372036854775807", kMax64},
        IntegerTextCase{"-9223372036854775808", kMin64},
        IntegerTextCase{"9223372036854775808", std::nullopt},
        IntegerTextCase{"-9223372036854775809", std::nullopt},
        IntegerTextCase{"4294967296", 4294967296},
        // the five hexadecimal introducers, either case of digits
        IntegerTextCase{"$64", 100}, IntegerTextCase{"x64", 100}, IntegerTextCase{"X64", 100},
        IntegerTextCase{"0x64", 100}, IntegerTextCase{"0X64", 100}, IntegerTextCase{"$ff", 255},
        IntegerTextCase{"$FF", 255}, IntegerTextCase{"0xAbC", 0xABC}, IntegerTextCase{"  $10", 16},
        // eight digits are a 32-bit pattern; nine are too many
        IntegerTextCase{"$FFFFFFFF", -1}, IntegerTextCase{"$80000000", -2147483648},
        IntegerTextCase{"$7FFFFFFF", 2147483647}, IntegerTextCase{"$00000001", 1},
        IntegerTextCase{"$100000000", std::nullopt}, IntegerTextCase{"0x000000001", std::nullopt},
        // a sign before hexadecimal, a lone introducer, stray characters
        IntegerTextCase{"-$10", std::nullopt}, IntegerTextCase{"+0x10", std::nullopt},
        IntegerTextCase{"$", std::nullopt}, IntegerTextCase{"0x", std::nullopt},
        IntegerTextCase{"x", std::nullopt}, IntegerTextCase{"$-1", std::nullopt},
        IntegerTextCase{"$ 1", std::nullopt}, IntegerTextCase{"$0x10", std::nullopt},
        IntegerTextCase{"12abc", std::nullopt}, IntegerTextCase{"12 ", std::nullopt},
        IntegerTextCase{"$FF ", std::nullopt}, IntegerTextCase{"1.5", std::nullopt},
        IntegerTextCase{"--1", std::nullopt}, IntegerTextCase{"+-1", std::nullopt},
        IntegerTextCase{"-", std::nullopt}, IntegerTextCase{"+", std::nullopt},
        IntegerTextCase{"\t1", std::nullopt}, IntegerTextCase{"abc", std::nullopt},
        IntegerTextCase{"", std::nullopt}, IntegerTextCase{"   ", std::nullopt}));

TEST(IntegerText, ErrorNamesTheText) {
    try {
        // The value returned is unused; only the throw matters, and FAIL marks the test failed if
        // the call returns.
        parse_integer_text("abc");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}

TEST(DecimalRendering, SignOnlyForNegativesAndNoPadding) {
    EXPECT_EQ(render_decimal(0), "0");
    EXPECT_EQ(render_decimal(100), "100");
    EXPECT_EQ(render_decimal(-4), "-4");
    // The most negative value, whose magnitude is one more than kMax64, must still come out with
    // all its digits.
    EXPECT_EQ(render_decimal(kMin64), "-9223372036854775808");
    EXPECT_EQ(render_decimal(kMax64), "9223372036854775807");
}

TEST(DecimalRendering, CanonicalTextIsExactlyWhatRenderingGives) {
    for (const std::int64_t value : {std::int64_t{0}, std::int64_t{-4}, std::int64_t{100},
                                     std::int64_t{1'000'000'007}, kMin64, kMax64}) {
        EXPECT_EQ(parse_canonical_decimal(render_decimal(value)), value) << value;
    }
    // Canonical means what render_decimal writes: a minus only on a nonzero value, no plus, no
    // leading zeros, no spaces, and within int64, so -0 and 007 are refused here though
    // try_parse_integer_text accepts them.
    for (const char* text :
         {"", "-", "-0", "007", "-01", "+1", " 1", "1 ", "1-", "$10", "abc", "9223372036854775808",
          "-9223372036854775809", "9999999999999999999", "99999999999999999999"}) {
        EXPECT_FALSE(parse_canonical_decimal(text)) << text;
    }
}

}  // namespace
}  // namespace carving
