#include "carving/files/made_folders.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "carving/files/error.h"
#include "carving/files/system_calls.h"
#include "carving/files/system_types.h"

namespace carving {
namespace {

constexpr std::string_view kOpen = "Cannot open the folder";
constexpr std::string_view kCreate = "Cannot create the folder";
// A folder that is there already is only a place to make files and folders
// in: it need not be readable (O_PATH, where the system has it).
constexpr int kFolderThere = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr int kFolderMade = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One name in a path, and where it ends there.
struct Component {
    std::string name;
    std::size_t end;
};

std::vector<Component> components_of(const std::string& path) {
    std::vector<Component> components;
    for (std::size_t at = path_root_length(path); at < path.size();) {
        std::size_t end = at;
        while (end < path.size() && !is_path_separator(path[end])) {
            ++end;
        }
        if (end > at) {
            components.push_back({path.substr(at, end - at), end});
        }
        at = end + 1;
    }
    return components;
}

// `folder` up to and with its first `count` components, as it spells them.
std::string leading(const std::string& folder, const std::vector<Component>& components,
                    std::size_t count) {
    if (count > 0) {
        return folder.substr(0, components[count - 1].end);
    }
    const std::size_t root = path_root_length(folder);
    return root == 0 ? std::string(".") : folder.substr(0, root);
}

// The deepest folder of `folder` that is there, and how many components it
// takes: an open that fails for a folder that is missing looks one up.
FileDescriptor deepest_there(const std::string& folder, const std::vector<Component>& components,
                             std::size_t& count) {
    for (count = components.size();; --count) {
        const std::string shown = leading(folder, components, count);
        const int fd = system_calls().open(shown.c_str(), kFolderThere, 0);
        if (fd >= 0) {
            return FileDescriptor(fd, shown);
        }
        const int reason = errno;
        FileStatus info{};
        if ((reason != ENOENT && reason != ENOTDIR) || count == 0) {
            throw_system_error(kOpen, shown, reason);
        }
        if (system_calls().stat(shown.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                refuse_file_type(kCreate, shown, info.st_mode, "a directory");
            }
            throw_system_error(kOpen, shown, reason);
        }
    }
}

}  // namespace

FileDescriptor open_making_folder_in(const FileDescriptor& above, const std::string& name,
                                     const std::string& shown) {
    if (system_calls().mkdirat(above.get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        throw_system_error(kCreate, shown, errno);
    }
    const int fd = system_calls().openat(above.get(), name.c_str(), kFolderMade, 0);
    if (fd < 0) {
        const int reason = errno;
        FileStatus info{};
        if (system_calls().fstatat(above.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(info.st_mode)) {
            refuse_file_type(kCreate, shown, info.st_mode, "a directory");
        }
        throw_system_error(kCreate, shown, reason);
    }
    return FileDescriptor(fd, shown);
}

FileDescriptor open_making_folders(const std::string& folder) {
    const std::vector<Component> components = components_of(folder);
    std::size_t there = 0;
    FileDescriptor deepest = deepest_there(folder, components, there);
    // Each folder made is open until the path leaves it; ".." goes back to
    // the one above, which made it.
    std::vector<FileDescriptor> made;
    for (std::size_t k = there; k < components.size(); ++k) {
        const std::string& name = components[k].name;
        if (name == ".") {
            continue;
        }
        if (name == ".." && !made.empty()) {
            made.pop_back();
            continue;
        }
        made.push_back(open_making_folder_in(made.empty() ? deepest : made.back(), name,
                                             folder.substr(0, components[k].end)));
    }
    return made.empty() ? std::move(deepest) : std::move(made.back());
}

}  // namespace carving
