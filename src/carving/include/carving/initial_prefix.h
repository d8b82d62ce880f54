#pragma once

#include <string_view>

namespace carving {

// Where pieces go unless told otherwise: the window's "Extract as" field when
// it opens, and the command line's --prefix. Each system's value is in its
// own source file, chosen by the build: initial_prefix_windows.cpp or
// initial_prefix_posix.cpp. Constant-initialised, so that other objects of
// static storage may read it while they are built.
extern const std::string_view kInitialPrefix;

}  // namespace carving
