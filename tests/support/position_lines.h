#pragma once

#include <string>
#include <vector>

#include "carving/lists/position_list.h"

namespace carving::test_support {

// Every line of the list, in order.
inline std::vector<std::string> lines_of(const PositionList& list) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.count(); ++i) {
        lines.push_back(list.line(i));
    }
    return lines;
}

// A list of these lines.
inline PositionList list_of(const std::vector<std::string>& lines) {
    PositionList list;
    for (const auto& line : lines) {
        list.append(line);
    }
    return list;
}

}  // namespace carving::test_support
