#pragma once

#include <string_view>

#include "carving/signature_scan.h"

namespace command_line {

// The signature a Heading names, as the window reads it: the first four
// characters of the (UTF-8) text, each as its Windows-1251 byte. Throws
// carving::Error when the text has fewer than four characters or one of the
// four is missing from the code page.
carving::Signature signature_from_heading(std::string_view heading);

}  // namespace command_line
