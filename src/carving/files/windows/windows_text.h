#pragma once

#include <string>
#include <string_view>

namespace carving {

// Windows speaks UTF-16; the core speaks UTF-8. Text that is not valid in
// its encoding converts to an empty string.
std::wstring to_utf16(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

}  // namespace carving
