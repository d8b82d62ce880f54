#include "carving/files/replacing_file.h"

#include <cerrno>
#include <optional>
#include <string_view>

#include "carving/files/error.h"
#include "carving/files/file_size_signal.h"
#include "carving/files/path_names.h"
#include "carving/files/system_calls.h"
#include "carving/files/temporary_name.h"

namespace carving {
namespace {

constexpr std::string_view kCreate = "Cannot create";
constexpr std::string_view kSave = "Cannot save";
// What the system allows before it gives up on a chain of links.
constexpr int kMaxLinks = 40;

// The path with every symbolic link at its last component followed, so that
// saving through a link replaces what it points at and keeps the link. A
// dangling link gives the path it points at, where the new file is made.
std::string without_final_links(const std::string& path) {
    std::string current = path;
    for (int links = 0;; ++links) {
        FileStatus info{};
        if (system_calls().lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        if (links == kMaxLinks) {
            throw_system_error(kSave, path, ELOOP);
        }
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length =
            system_calls().readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            throw_system_error(kSave, path, errno);
        }
        target.resize(static_cast<std::size_t>(length));
        current = resolved_from(folder_of(current), target);
    }
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path, const std::string& must_not_replace)
    : path_(path) {
    const std::string target = without_final_links(path);
    name_ = name_of(target);
    if (name_.empty() || name_ == "." || name_ == "..") {
        throw_system_error(kSave, path_, EISDIR);
    }
    folder_ = open_folder_of_new_file(folder_of(target), path_);
    temporary_ = std::make_unique<TemporaryName>(folder_, name_, path_);

    FileStatus replaced{};
    const bool replaces = system_calls().lstat(target.c_str(), &replaced) == 0;
    if (replaces && !S_ISREG(replaced.st_mode)) {
        throw Error(std::string(kSave) + " '" + path_ + "': it is " +
                    file_type_name(replaced.st_mode) + ", not a regular file");
    }
    if (replaces && !must_not_replace.empty() &&
        FileIdentity::at(must_not_replace) == FileIdentity::of(replaced)) {
        throw Error(std::string(kSave) + " '" + path_ + "': it is the data file '" +
                    must_not_replace + "'");
    }
    create(replaces ? &replaced : nullptr);
}

void ReplacingFile::create(const FileStatus* replaced) {
    ignore_file_size_signal();
    int fd = system_calls().openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = fd >= 0;
    if (fd < 0 && lacks_unnamed_files(errno)) {
        fd = temporary_->create_file();
    }
    if (fd < 0) {
        throw_system_error(kCreate, path_, errno);
    }
    file_ = FileDescriptor(fd, path_);
    if (replaced == nullptr) {
        return;
    }
    // The owner first: a change of owner may clear the set-user-ID bits.
    keep_owner(*replaced);
    if (system_calls().fchmod(fd, replaced->st_mode & 07777) != 0) {
        throw_system_error(kCreate, path_, errno);
    }
}

void ReplacingFile::keep_owner(const FileStatus& replaced) const {
    const int fd = file_.get();
    if (system_calls().fchown(fd, replaced.st_uid, replaced.st_gid) == 0) {
        return;
    }
    // Refused (EPERM), the group alone may still be ours to give; refused
    // again, the new list stays ours with the old one's permission bits.
    if (errno == EPERM && system_calls().fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0) {
        return;
    }
    if (errno != EPERM) {
        throw_system_error(kCreate, path_, errno);
    }
}

void ReplacingFile::write(std::span<const std::byte> bytes) {
    // Writing back as the file grows keeps the disk busy while the rest is
    // made, instead of leaving it all to the final fsync; the fsync still
    // decides, so a failure here changes nothing and is not reported.
    constexpr std::uint64_t kWriteBackStep = std::uint64_t{8} << 20;
    file_.write_all(bytes);
    written_ += bytes.size();
    if (written_ - flushing_from_ >= kWriteBackStep) {
        system_calls().start_write_back(file_.get(), static_cast<off_t>(flushing_from_),
                                        static_cast<off_t>(written_ - flushing_from_));
        flushing_from_ = written_;
    }
}

ReplacingFile::~ReplacingFile() = default;

void ReplacingFile::commit() {
    file_.sync();
    if (unnamed_) {
        link_unnamed();
    }
    file_.close();
    // A link cannot replace a name, so the new file got a name of its own;
    // the rename puts it in place of the target in one step.
    if (temporary_->rename_to_target() != 0) {
        throw_system_error(kSave, path_, errno);
    }
    folder_.sync();
}

void ReplacingFile::link_unnamed() {
    if (!temporary_->link_file(file_.get())) {
        throw_system_error(kSave, path_, errno);
    }
    unnamed_ = false;
}

}  // namespace carving
