/*
 * Checks that signature_from_heading takes the first four characters of a heading as Windows-1251
 * bytes and ignores the rest. It reports too_short below four characters and outside_code_page
 * when one of the first four has no such byte.
 */
#include "carving/search/heading.h"

#include <gtest/gtest.h>

#include "byte_fields.h"

namespace carving {
namespace {

using test_files::signature_of;

TEST(Heading, FirstFourCharactersAsWindows1251Bytes) {
    using Result = std::variant<Signature, HeadingProblem>;
    EXPECT_EQ(signature_from_heading("WAVE"), Result(signature_of("WAVE")));
    EXPECT_EQ(signature_from_heading("WAVEfmt"), Result(signature_of("WAVE")));
    EXPECT_EQ(signature_from_heading("Файл2"), Result(signature_of("\xD4\xE0\xE9\xEB")));
    EXPECT_EQ(signature_from_heading("WAVä"), Result(HeadingProblem::outside_code_page));
    // Only the first four characters must be in the code page.
    EXPECT_EQ(signature_from_heading("WAVEä"), Result(signature_of("WAVE")));
    EXPECT_EQ(signature_from_heading("WAV"), Result(HeadingProblem::too_short));
    EXPECT_EQ(signature_from_heading(""), Result(HeadingProblem::too_short));
    // "Фай" is six bytes of UTF-8 but three characters, so the length counts characters.
    EXPECT_EQ(signature_from_heading("Фай"), Result(HeadingProblem::too_short));
}

}  // namespace
}  // namespace carving
