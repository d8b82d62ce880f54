/*
 * Turns a heading's UTF-8 text into a signature by taking one character per signature byte and
 * mapping each to its Windows-1251 code.
 */
#include "carving/search/heading.h"

#include "carving/text/code_pages.h"
#include "carving/text/utf8.h"

namespace carving {

std::variant<Signature, HeadingProblem> signature_from_heading(std::string_view heading) {
    Signature signature{};
    for (std::byte& byte : signature) {
        // Text that runs out before every byte is filled is too short; characters past the last
        // byte are ignored.
        if (heading.empty()) {
            return HeadingProblem::too_short;
        }
        const auto code = unicode_to_cp1251(pop_utf8_character(heading));
        if (!code) {
            return HeadingProblem::outside_code_page;
        }
        byte = static_cast<std::byte>(*code);
    }
    return signature;
}

}  // namespace carving
