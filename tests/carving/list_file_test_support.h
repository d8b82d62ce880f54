#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "carving/error.h"
#include "carving/position_list.h"

namespace carving::test_support {

inline std::vector<std::string> lines_of(const PositionList& list) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.count(); ++i) {
        lines.push_back(list.line(i));
    }
    return lines;
}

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

// A new empty directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nareznik_lists_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a scratch directory from " << pattern;
        }
        root_ = pattern;
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::string path(std::string_view name) const { return (root_ / name).string(); }

    // The names directly inside, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(root_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

  private:
    std::filesystem::path root_;
};

}  // namespace carving::test_support
