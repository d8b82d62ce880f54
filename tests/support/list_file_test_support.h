#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "carving/files/error.h"
#include "carving/lists/position_list.h"
#include "position_lines.h"
#include "scratch_directory.h"

namespace carving::test_support {

// The message of the Error that action() throws, or "" when it throws none.
template <typename Action>
std::string error_message_of(Action&& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

using test_files::ScratchDirectory;

}  // namespace carving::test_support
