#include "carving/initial_prefix.h"

namespace carving {

// The root of the first hard disk, as the window was designed.
constinit const std::string_view kInitialPrefix = "c:\\";

}  // namespace carving
