#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "carving/removed_on_signal.h"

namespace carving {

// Finds a name for a file that is being made beside `target_name` in one
// folder and must not take that name before it is whole. Each try is a name
// no other file of this process uses: the target's name (shortened, to stay
// within the system's limit on names) after a dot, the process and a serial
// number. `make` is called with one name after another until it succeeds
// (returns 0) or fails (returns -1 with errno set) for another reason than
// the name being taken (EEXIST). Gives the name `make` took, or none with
// errno set to its last reason. `cover` covers each name before `make` tries
// it, and is left covering the name taken, or nothing.
std::optional<std::string> take_temporary_name(
    std::string_view target_name, RemovedOnSignal& cover,
    const std::function<int(const std::string& name)>& make);

}  // namespace carving
