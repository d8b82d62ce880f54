#pragma once

#include <string_view>
#include <variant>

#include "carving/search/signature_scan.h"

namespace carving {

enum class HeadingProblem {
    too_short,          // fewer than four characters
    outside_code_page,  // one of the first four is missing from Windows-1251
};

// The signature a Heading names: the first four characters of the UTF-8
// text, each as its Windows-1251 byte. Characters after the fourth do not
// take part.
std::variant<Signature, HeadingProblem> signature_from_heading(std::string_view heading);

}  // namespace carving
