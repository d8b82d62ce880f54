#include "carving/initial_prefix.h"

namespace carving {

// A drive's root names no directory here (it would make files literally named
// "c:\100.wav"), so the pieces go to the working directory.
constinit const std::string_view kInitialPrefix = "./";

}  // namespace carving
