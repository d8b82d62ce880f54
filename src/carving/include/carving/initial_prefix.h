#pragma once

#include <string_view>

namespace carving {

// Where pieces go unless told otherwise: the window's "Extract as" field when
// it opens, and the command line's --prefix. On Windows it is a drive's root;
// elsewhere that text names no directory, so the pieces go to the working
// directory.
#ifdef _WIN32
inline constexpr std::string_view kInitialPrefix = "c:\\";
#else
inline constexpr std::string_view kInitialPrefix = "./";
#endif

}  // namespace carving
