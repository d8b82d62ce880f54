/*
 * Checks conversion between UTF-8 and code page 1251 both ways. Cyrillic letters and punctuation
 * map to single bytes. A character outside the code page makes utf8_to_cp1251 return nullopt. The
 * byte 0x98 comes back as the UTF-8 replacement character. Malformed UTF-8 decodes to U+FFFD.
 */
#include "carving/windows_1251.h"

#include <gtest/gtest.h>

namespace carving {
namespace {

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

TEST(Windows1251, MalformedUtf8BecomesReplacementCharacters) {
    std::string text = "a\xC3";
    std::u32string decoded;
    for_each_utf8_character(text, [&](char32_t c) { decoded.push_back(c); });
    EXPECT_EQ(decoded, (std::u32string{U'a', 0xFFFD}));
}

}  // namespace
}  // namespace carving
