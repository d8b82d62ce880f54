#include "carving/pieces/piece_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "carving/files/error.h"
#include "carving/files/path_names.h"
#include "carving/files/system_calls.h"
#include "carving/files/temporary_name.h"

namespace carving {
namespace {

constexpr std::string_view kCreate = "Cannot create";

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

PieceFile::~PieceFile() = default;

void PieceFile::open_folder() {
    if (folder_.is_open()) {
        return;
    }
    folder_ = open_folder_of_new_file(folder_path_, path_);
    temporary_.emplace(folder_, name_, path_);
}

void PieceFile::make_named_temporary() {
    open_folder();
    const int fd = temporary_->create_file();
    if (fd < 0) {
        throw_system_error(kCreate, path_, errno);
    }
    file_ = FileDescriptor(fd, path_);
}

void PieceFile::name_it(const std::function<void(const FileStatus&)>& check_replaced) {
    if (!temporary_ || !temporary_->held()) {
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
        if (!temporary_->link_file(file_.get())) {
            throw_system_error(kCreate, path_, errno);
        }
    } else {
        keep_mode_of_replaced(check_replaced);
    }
    // A failed close can be the first report of a failed write, so the file
    // is closed before it takes the piece's name.
    file_.close();
    if (temporary_->rename_to_target() != 0) {
        throw_system_error(kCreate, path_, errno);
    }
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

}  // namespace carving
