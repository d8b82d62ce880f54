/*
 * Splits paths into folder and name as text alone, never splitting off a root. Only same_place
 * asks the file system, comparing the device and inode of the two folders; resolved_from joins a
 * relative path to a folder.
 */
#include "carving/files/path_names.h"

#include <algorithm>

#include "carving/files/file_descriptor.h"
#include "carving/files/system_types.h"

namespace carving {
namespace {

// Where the last component begins.
std::size_t name_start(const std::string& path) {
    const std::size_t root = path_root_length(path);
    std::size_t start = path.size();
    // Stops just past the last separator, never inside the root: "a/b" and "a/" both give 2, the
    // latter with an empty name.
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
    // A bare name leaves end at 0, so its folder is ".".
    return end == 0 ? std::string(".") : path.substr(0, end);
}

std::string name_of(const std::string& path) {
    return path.substr(name_start(path));
}

bool same_place(const std::string& a, const std::string& b) {
    const std::string name_a = name_of(a);
    const std::string name_b = name_of(b);
#ifdef _WIN32
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const bool same_name = std::equal(name_a.begin(), name_a.end(), name_b.begin(), name_b.end(),
                                      [&](char x, char y) { return lower(x) == lower(y); });
#else
    const bool same_name = name_a == name_b;
#endif
    // A path ending in a separator names no place.
    if (!same_name || name_a.empty()) {
        return false;
    }
    const std::optional<FileIdentity> folder = FileIdentity::at(folder_of(a));
    // A folder that cannot be stat-ed matches nothing, not even itself.
    return folder && folder == FileIdentity::at(folder_of(b));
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
