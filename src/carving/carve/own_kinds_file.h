#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "carving/carve/carve_kind.h"

namespace carving {

// The most bytes a rules file may hold: thousands of kinds, and no more
// memory than that however large the file named is.
inline constexpr std::uint64_t kMostKindsFileBytes = std::uint64_t{1} << 20;

// The kinds of a rules file (--kinds FILE): one kind a line in the --kind
// syntax (parse_kind), in order. Blank lines, and lines whose first character
// other than spaces and tabs is '#', hold none; spaces and tabs around a kind
// and a carriage return before the line feed are left out. The file must be a
// regular file (not a FIFO or a device) of at most kMostKindsFileBytes.
// Throws Error naming the file, and the line of the first kind it cannot
// read, with the reason; a file that holds no kind is an Error too.
std::vector<CarveKind> read_kinds_file(const std::string& path);

}  // namespace carving
