#include "carving/files/path_names.h"

#include "carving/files/system_types.h"

namespace carving {
namespace {

// Where the last component begins.
std::size_t name_start(const std::string& path) {
    const std::size_t root = path_root_length(path);
    std::size_t start = path.size();
    while (start > root && !is_path_separator(path[start - 1])) {
        --start;
    }
    return start;
}

}  // namespace

std::string folder_of(const std::string& path) {
    const std::size_t root = path_root_length(path);
    std::size_t end = name_start(path);
    while (end > root && is_path_separator(path[end - 1])) {
        --end;  // "a//b" is in "a"
    }
    return end == 0 ? std::string(".") : path.substr(0, end);
}

std::string name_of(const std::string& path) {
    return path.substr(name_start(path));
}

std::string resolved_from(const std::string& folder, const std::string& path) {
    if (path_root_length(path) > 0 || folder == ".") {
        return path;
    }
    if (!folder.empty() && is_path_separator(folder.back())) {
        return folder + path;
    }
    return folder + "/" + path;
}

}  // namespace carving
