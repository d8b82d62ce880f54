#include "carving/text/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace carving {
namespace {

TEST(Utf8, MalformedUtf8BecomesReplacementCharacters) {
    std::string text = "a\xC3";
    std::u32string decoded;
    for_each_utf8_character(text, [&](char32_t c) { decoded.push_back(c); });
    EXPECT_EQ(decoded, (std::u32string{U'a', 0xFFFD}));
}

// What the sequence at the front of each text is: its length when valid, 0
// when not, and the character it decodes to.
TEST(Utf8, EachSequenceAtTheFrontIsValidOrNot) {
    struct Case {
        std::string_view text;
        std::size_t length;
        char32_t character;
    };
    const Case cases[] = {
        {"a", 1, U'a'},
        {"\x7F", 1, 0x7F},
        {"\xC3\xA4z", 2, U'ä'},
        {"\xE2\x82\xAC", 3, U'€'},
        {"\xF0\x9F\x98\x80", 4, U'😀'},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\x80", 0, kReplacementCharacter},              // a continuation byte alone
        {"\xC0\x80", 0, kReplacementCharacter},          // an overlong NUL
        {"\xE0\x9F\xBF", 0, kReplacementCharacter},      // an overlong U+07FF
        {"\xF0\x8F\xBF\xBF", 0, kReplacementCharacter},  // an overlong U+FFFF
        {"\xED\xA0\x80", 0, kReplacementCharacter},      // a surrogate
        {"\xF4\x90\x80\x80", 0, kReplacementCharacter},  // past U+10FFFF
        {"\xF5\x80\x80\x80", 0, kReplacementCharacter},
        {"\xE2\x82", 0, kReplacementCharacter},  // cut short
        {"\xE2\x82z", 0, kReplacementCharacter},
        {"\xFF", 0, kReplacementCharacter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(valid_utf8_sequence_length(c.text), c.length);
        std::string_view rest = c.text;
        EXPECT_EQ(pop_utf8_character(rest), c.character);
        EXPECT_EQ(rest.size(), c.text.size() - std::max<std::size_t>(c.length, 1));
    }
}

}  // namespace
}  // namespace carving
