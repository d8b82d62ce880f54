#pragma once

#include <string_view>

namespace carving {

// Where pieces go unless told otherwise: the window's "Extract as" field when
// it opens, and the command line's --prefix.
#ifdef _WIN32
// The root of the first hard disk, as the window was designed.
inline constexpr std::string_view kInitialPrefix = "c:\\";
#else
// A drive's root names no directory here (it would make files literally named
// "c:\100.wav"), so the pieces go to the working directory.
inline constexpr std::string_view kInitialPrefix = "./";
#endif

}  // namespace carving
