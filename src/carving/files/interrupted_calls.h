#pragma once

#include <cerrno>

namespace carving {

// Makes a system call again for as long as it fails with EINTR, which says a
// signal arrived before the call did anything. Returns what the last call
// returned; errno is that call's. Never for close(): after an interrupted
// close the descriptor is gone, and another thread may already hold its number.
template <typename Call>
auto retry_while_interrupted(Call&& call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

}  // namespace carving
