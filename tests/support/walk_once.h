#pragma once

#include <cstdint>

#include "carving/carve/formats/format_walks.h"

namespace carving::test_support {

// One walk from `start` by a walker of its own, which shares nothing: what a
// walker that shares its work between walks must agree with, start by start.
template <auto make_walker>
WalkedEnd walk_once(ByteSource& source, std::uint64_t start) {
    return make_walker(source)->walk(start);
}

}  // namespace carving::test_support
