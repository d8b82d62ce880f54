/*
 * Checks that decoding a string that ends in a lone UTF-8 lead byte gives 'a' and then the
 * replacement character U+FFFD.
 */
#include "carving/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace carving {
namespace {

TEST(Utf8, MalformedUtf8BecomesReplacementCharacters) {
    std::string text = "a\xC3";
    std::u32string decoded;
    for_each_utf8_character(text, [&](char32_t c) { decoded.push_back(c); });
    EXPECT_EQ(decoded, (std::u32string{U'a', 0xFFFD}));
}

}  // namespace
}  // namespace carving
