/*
 * Checks conversion between UTF-8 and the Windows-1251 code page in both directions: ASCII passes
 * unchanged, text with a character the page lacks makes utf8_to_cp1251 give nullopt, and in the
 * last case one byte converts to a fixed three-byte sequence rather than failing.
 */
#include "carving/text/code_pages.h"

#include <gtest/gtest.h>

#include "utf8_to_cp1251.h"

namespace carving {
namespace {

using test_text::utf8_to_cp1251;

TEST(Windows1251, CyrillicAndPunctuationBothWays) {
    EXPECT_EQ(utf8_to_cp1251("WAVE"), "WAVE");
    EXPECT_EQ(utf8_to_cp1251("Файл"), "\xD4\xE0\xE9\xEB");
    EXPECT_EQ(utf8_to_cp1251("Ёё№€"), "\xA8\xB8\xB9\x88");
    EXPECT_EQ(cp1251_to_utf8("\xD4\xE0\xE9\xEB \xA8\xB9\x88"), "Файл Ё№€");
}

TEST(Windows1251, CharactersTheCodePageLacks) {
    EXPECT_EQ(utf8_to_cp1251("日本"), std::nullopt);
    EXPECT_EQ(utf8_to_cp1251("ä"), std::nullopt);
    EXPECT_EQ(cp1251_to_utf8("\x98"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace carving
