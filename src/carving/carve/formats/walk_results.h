#pragma once

#include <cstdint>
#include <string>

#include "carving/carve/formats/format_walks.h"

namespace carving {

// The answers of a walk: an end whose structure checked out, an end past
// which the structure broke, and no end at all.
inline WalkedEnd checked_end(std::uint64_t length) {
    return {.length = length, .structure = Structure::checked, .problem = {}};
}

inline WalkedEnd broken_end(std::uint64_t length, std::string problem) {
    return {.length = length, .structure = Structure::broken, .problem = std::move(problem)};
}

inline WalkedEnd no_end(std::string problem) {
    return {.length = std::nullopt, .structure = Structure::broken, .problem = std::move(problem)};
}

}  // namespace carving
