#include "carving/files/pending_file.h"

#include <cerrno>
#include <utility>

#include "carving/files/error.h"
#include "carving/files/path_names.h"
#include "carving/files/system_calls.h"

namespace carving {
namespace {

constexpr std::string_view kCreate = "Cannot create";

// Gives `fd` the owner and group of `replaced`. Refused (EPERM), the group
// alone may still be ours to give; refused again, the file stays ours, which
// is no failure. 0, or -1 with errno set.
int keep_owner(int fd, const FileStatus& replaced) {
    if (system_calls().fchown(fd, replaced.st_uid, replaced.st_gid) == 0) {
        return 0;
    }
    if (errno == EPERM && system_calls().fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0) {
        return 0;
    }
    return errno == EPERM ? 0 : -1;
}

}  // namespace

PendingFile::PendingFile(int base, std::string name, std::string path, WithoutUnnamedFiles without)
    : base_(base), name_(std::move(name)), path_(std::move(path)) {
    const int fd = system_calls().openat(base_, folder_of(name_).c_str(),
                                         O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        file_ = FileDescriptor(fd, path_);
    } else if (!lacks_unnamed_files(errno)) {
        throw_system_error(kCreate, path_, errno);
    } else if (without == WithoutUnnamedFiles::temporary_name || !make_deleted_on_close()) {
        make_named_temporary();
    }
}

PendingFile::~PendingFile() = default;

const FileDescriptor& PendingFile::folder() {
    if (!folder_.is_open()) {
        const std::string folder = folder_of(name_);
        const int fd =
            system_calls().openat(base_, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd < 0) {
            throw_system_error(kCreate, path_, errno);
        }
        folder_ = FileDescriptor(fd, folder);
    }
    return folder_;
}

TemporaryName& PendingFile::temporary() {
    if (!temporary_) {
        temporary_.emplace(folder(), name_of(name_), path_);
    }
    return *temporary_;
}

void PendingFile::make_named_temporary() {
    const int fd = temporary().create_file();
    if (fd < 0) {
        throw_system_error(kCreate, path_, errno);
    }
    file_ = FileDescriptor(fd, path_);
}

// False where a file is there already, which only a rename may replace, or
// where the system cannot mark files. A file that is itself marked (another
// piece of the same name, not named yet) refuses access: under a temporary
// name the file then replaces that one once it is named, and a folder that
// refuses access is still told apart.
bool PendingFile::make_deleted_on_close() {
    const int fd = system_calls().create_deleted_on_close(base_, name_.c_str());
    if (fd < 0) {
        if (errno == EEXIST || errno == EOPNOTSUPP || errno == EACCES) {
            return false;
        }
        throw_system_error(kCreate, path_, errno);
    }
    file_ = FileDescriptor(fd, path_);
    deleted_on_close_ = true;
    return true;
}

void PendingFile::keep_mode_of(const FileStatus& replaced) const {
    // The owner first: a change of owner may clear the set-user-ID bits.
    if (keep_owner(file_.get(), replaced) != 0 ||
        system_calls().fchmod(file_.get(), replaced.st_mode & 07777) != 0) {
        throw_system_error(kCreate, path_, errno);
    }
}

void PendingFile::name_it(std::string_view action,
                          const std::function<void(const FileStatus&)>& check_replaced) {
    if (deleted_on_close_) {
        // Nothing was there to replace: the file has its name already.
        if (system_calls().keep_when_closed(file_.get()) != 0) {
            throw_system_error(action, path_, errno);
        }
        deleted_on_close_ = false;
        file_.close();
        return;
    }
    if (!temporary_ || !temporary_->held()) {
        // The common case, a new name, is one call.
        if (link_unnamed_file(file_.get(), base_, name_.c_str()) == 0) {
            file_.close();
            return;
        }
        if (errno != EEXIST) {
            throw_system_error(action, path_, errno);
        }
        prepare_to_replace(action, check_replaced);
        // A link cannot replace a name: the file gets a temporary one, which
        // the rename then puts in place of the old file in one step.
        if (!temporary().link_file(file_.get())) {
            throw_system_error(action, path_, errno);
        }
    } else {
        prepare_to_replace(action, check_replaced);
    }
    // A failed close can be the first report of a failed write, so the file
    // is closed before it takes its name.
    file_.close();
    if (temporary_->rename_to_target() != 0) {
        throw_system_error(action, path_, errno);
    }
}

void PendingFile::prepare_to_replace(
    std::string_view action, const std::function<void(const FileStatus&)>& check_replaced) const {
    FileStatus replaced{};
    if (system_calls().fstatat(base_, name_.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) != 0) {
        return;  // gone meanwhile: nothing to keep
    }
    if (!S_ISREG(replaced.st_mode)) {
        refuse_file_type(action, path_, replaced.st_mode, "a regular file");
    }
    check_replaced(replaced);
    keep_mode_of(replaced);
}

void PendingFile::sync_folder() {
    folder().sync();
}

}  // namespace carving
