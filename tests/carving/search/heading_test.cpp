#include "carving/search/heading.h"

#include <gtest/gtest.h>

namespace carving {
namespace {

Signature bytes(const char* four) {
    Signature s{};
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<std::byte>(four[i]);
    }
    return s;
}

TEST(Heading, FirstFourCharactersAsWindows1251Bytes) {
    using Result = std::variant<Signature, HeadingProblem>;
    EXPECT_EQ(signature_from_heading("WAVE"), Result(bytes("WAVE")));
    EXPECT_EQ(signature_from_heading("WAVEfmt"), Result(bytes("WAVE")));
    EXPECT_EQ(signature_from_heading("Файл2"), Result(bytes("\xD4\xE0\xE9\xEB")));
    EXPECT_EQ(signature_from_heading("WAVä"), Result(HeadingProblem::outside_code_page));
    // Only the first four characters must be in the code page.
    EXPECT_EQ(signature_from_heading("WAVEä"), Result(bytes("WAVE")));
    EXPECT_EQ(signature_from_heading("WAV"), Result(HeadingProblem::too_short));
    EXPECT_EQ(signature_from_heading(""), Result(HeadingProblem::too_short));
    EXPECT_EQ(signature_from_heading("Фай"), Result(HeadingProblem::too_short));
}

}  // namespace
}  // namespace carving
