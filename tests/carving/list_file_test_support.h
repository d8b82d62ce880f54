/*
 * Helpers shared by the list tests: they turn a PositionList into its lines and back, capture the
 * message of an Error thrown by a call, and bring ScratchDirectory into this namespace.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "carving/error.h"
#include "carving/position_list.h"
#include "scratch_directory.h"

namespace carving::test_support {

// Reads lines by index from 0 to count() - 1, keeping list order; an empty list gives an empty
// vector.
inline std::vector<std::string> lines_of(const PositionList& list) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.count(); ++i) {
        lines.push_back(list.line(i));
    }
    return lines;
}

// Appends each line in order, so reading it back with lines_of is expected to give the same
// vector.
inline PositionList list_of(const std::vector<std::string>& lines) {
    PositionList list;
    for (const auto& line : lines) {
        list.append(line);
    }
    return list;
}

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
