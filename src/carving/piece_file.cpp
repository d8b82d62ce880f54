#include "piece_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "carving/error.h"
#include "carving/system_calls.h"
#include "path_names.h"
#include "temporary_name.h"

namespace carving {
namespace {

constexpr std::string_view kCreate = "Cannot create";

bool lacks_unnamed_files(int reason) {
    // EISDIR: a kernel that knows no O_TMPFILE sees only its O_DIRECTORY part.
    return reason == EOPNOTSUPP || reason == EISDIR || reason == EINVAL;
}

// Gives the unnamed file `fd` the name `name` in `folder`.
int link_unnamed_file(int fd, int folder, const char* name) {
    const std::string by_number = "/proc/self/fd/" + std::to_string(fd);
    const int linked =
        system_calls().linkat(AT_FDCWD, by_number.c_str(), folder, name, AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) {
        // No /proc: linking the descriptor itself needs privilege, but try.
        return system_calls().linkat(fd, "", folder, name, AT_EMPTY_PATH);
    }
    return linked;
}

}  // namespace

PieceFile::PieceFile(std::string path) : path_(std::move(path)) {
    folder_path_ = folder_of(path_);
    name_ = name_of(path_);
    const int fd = system_calls().openat(AT_FDCWD, folder_path_.c_str(),
                                         O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        file_ = FileDescriptor(fd, path_);
    } else if (lacks_unnamed_files(errno)) {
        make_named_temporary();
    } else {
        throw_system_error(kCreate, path_, errno);
    }
}

PieceFile::~PieceFile() {
    remove_temporary_name();
}

void PieceFile::open_folder() {
    if (folder_.is_open()) {
        return;
    }
    const int fd = system_calls().open(folder_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        throw_system_error(kCreate, path_, errno);
    }
    folder_ = FileDescriptor(fd, folder_path_);
    cover_.emplace(folder_.get(), path_);
}

void PieceFile::make_named_temporary() {
    open_folder();
    int fd = -1;
    const std::optional<std::string> name =
        take_temporary_name(name_, *cover_, [&](const std::string& n) {
            fd = system_calls().openat(folder_.get(), n.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            return fd < 0 ? -1 : 0;
        });
    if (!name) {
        throw_system_error(kCreate, path_, errno);
    }
    temporary_name_ = *name;
    file_ = FileDescriptor(fd, path_);
}

void PieceFile::name_it(const std::function<void(const FileStatus&)>& check_replaced) {
    if (temporary_name_.empty()) {
        // The common case, a new name, is one call.
        if (link_unnamed_file(file_.get(), AT_FDCWD, path_.c_str()) == 0) {
            file_.close();
            return;
        }
        if (errno != EEXIST) {
            throw_system_error(kCreate, path_, errno);
        }
        keep_mode_of_replaced(check_replaced);
        // A link cannot replace a name: the file gets a temporary one, which
        // the rename then puts in place of the old file in one step.
        open_folder();
        const std::optional<std::string> name =
            take_temporary_name(name_, *cover_, [&](const std::string& n) {
                return link_unnamed_file(file_.get(), folder_.get(), n.c_str());
            });
        if (!name) {
            throw_system_error(kCreate, path_, errno);
        }
        temporary_name_ = *name;
    } else {
        keep_mode_of_replaced(check_replaced);
    }
    // A failed close can be the first report of a failed write, so the file
    // is closed before it takes the piece's name.
    file_.close();
    if (system_calls().renameat(folder_.get(), temporary_name_.c_str(), folder_.get(),
                                name_.c_str()) != 0) {
        throw_system_error(kCreate, path_, errno);
    }
    temporary_name_.clear();
    cover_->leave();
}

void PieceFile::keep_mode_of_replaced(
    const std::function<void(const FileStatus&)>& check_replaced) {
    FileStatus replaced{};
    if (system_calls().lstat(path_.c_str(), &replaced) != 0) {
        return;  // gone meanwhile: nothing to keep
    }
    if (!S_ISREG(replaced.st_mode)) {
        throw Error(std::string(kCreate) + " '" + path_ + "': it is " +
                    file_type_name(replaced.st_mode) + ", not a regular file");
    }
    check_replaced(replaced);
    if (system_calls().fchmod(file_.get(), replaced.st_mode & 07777) != 0) {
        throw_system_error(kCreate, path_, errno);
    }
}

void PieceFile::remove_temporary_name() noexcept {
    if (!temporary_name_.empty() && folder_.is_open()) {
        system_calls().unlinkat(folder_.get(), temporary_name_.c_str(), 0);
        temporary_name_.clear();
        cover_->leave();
    }
}

}  // namespace carving
