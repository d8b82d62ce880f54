/*
 * Opens data files for reading through the system_calls() seam, accepting regular files and, when
 * asked, block devices, and wraps each later call so that failures throw errors naming the path.
 * open_for_reading opens non-blocking so that the open cannot hang, checks the type with fstat on
 * the descriptor it got, restores blocking mode and records device and inode as the identity.
 * Sizes come from st_size, or from the device for a block device. Reads and writes are retried
 * through retry_while_interrupted when interrupted.
 */
#include "carving/files/file_descriptor.h"

#include <cerrno>
#include <limits>
#include <utility>

#include "carving/files/error.h"
#include "carving/files/interrupted_calls.h"
#include "carving/files/system_calls.h"

namespace carving {
namespace {

constexpr std::string_view kOpen = "Cannot open";

bool is_accepted(mode_t mode, AcceptedFiles accepted) {
    return S_ISREG(mode) ||
           (accepted == AcceptedFiles::regular_files_and_block_devices && S_ISBLK(mode));
}

const char* accepted_name(AcceptedFiles accepted) {
    return accepted == AcceptedFiles::regular_files ? "a regular file"
                                                    : "a regular file or a block device";
}

// An open that failed may have met something that cannot be opened so, as a
// socket (ENXIO) or a Windows device name: say what is there rather than the
// bare reason.
[[noreturn]] void refuse_failed_open(const std::string& path, int reason, AcceptedFiles accepted) {
    // Stats by path to name what is there; when the stat fails or the type is accepted, the open's
    // own reason is thrown. Example: a socket gives "Cannot open 'x': it is a socket, not a
    // regular file".
    FileStatus info{};
    if (system_calls().stat(path.c_str(), &info) == 0 && !is_accepted(info.st_mode, accepted)) {
        refuse_file_type(kOpen, path, info.st_mode, accepted_name(accepted));
    }
    throw_system_error(kOpen, path, reason);
}

FileStatus status_of(const FileDescriptor& file, std::string_view action) {
    FileStatus info{};
    if (system_calls().fstat(file.get(), &info) != 0) {
        throw_system_error(action, file.path(), errno);
    }
    return info;
}

// The open was non-blocking only so that it could not hang; reads of what it
// opened block as usual. `flags` are those of the open.
void make_blocking(const FileDescriptor& file, int flags) {
    // Clears only O_NONBLOCK from the flags the open used.
    if (system_calls().set_status_flags(file.get(), flags & ~O_NONBLOCK) != 0) {
        throw_system_error(kOpen, file.path(), errno);
    }
}

}  // namespace

// The identity moves too, leaving the source with none.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      identity_(std::exchange(other.identity_, std::nullopt)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            system_calls().close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        identity_ = std::exchange(other.identity_, std::nullopt);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        // Don't retry close on EINTR: the descriptor is gone either way.
        system_calls().close(fd_);
    }
}

FileDescriptor FileDescriptor::open_for_reading(const std::string& path, AcceptedFiles accepted) {
    // Non-blocking only so that the open cannot hang; what it opened is
    // checked before reads block again.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = system_calls().open(path.c_str(), kFlags, 0);
    if (fd < 0) {
        refuse_failed_open(path, errno, accepted);
    }
    FileDescriptor file(fd, path);
    // The type is checked on the opened descriptor rather than on the path, so it is the type of
    // what was actually opened.
    const FileStatus info = status_of(file, kOpen);
    if (!is_accepted(info.st_mode, accepted)) {
        refuse_file_type(kOpen, path, info.st_mode, accepted_name(accepted));
    }
    make_blocking(file, kFlags);
    // Only open_for_reading sets the identity; identity() falls back to fstat when it is unset.
    file.identity_ = FileIdentity{info.st_dev, info.st_ino};
    return file;
}

FileDescriptor open_data_file(const std::string& path) {
    return FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files_and_block_devices);
}

FileIdentity FileDescriptor::identity() const {
    if (identity_) {
        return *identity_;
    }
    const FileStatus info = status_of(*this, "Cannot get the identity of");
    return {info.st_dev, info.st_ino};
}

std::uint64_t FileDescriptor::size() const {
    constexpr std::string_view kAction = "Cannot get the size of";
    const FileStatus info = status_of(*this, kAction);
    // For a block device the size is asked of the device instead of being taken from st_size.
    if (S_ISBLK(info.st_mode)) {
        std::uint64_t size = 0;
        if (system_calls().block_device_size(fd_, &size) != 0) {
            throw_system_error(kAction, path_, errno);
        }
        return size;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t FileDescriptor::read_some(std::span<std::byte> buffer) const {
    const ssize_t n = retry_while_interrupted(
        [&] { return system_calls().read(fd_, buffer.data(), buffer.size()); });
    if (n < 0) {
        throw_system_error("Cannot read", path_, errno);
    }
    return static_cast<std::size_t>(n);
}

// An offset beyond off_t reads nothing, as at end of file, rather than throwing.
std::size_t FileDescriptor::read_some_at(std::uint64_t offset, std::span<std::byte> buffer) const {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return 0;  // no file reaches that far
    }
    const ssize_t n = retry_while_interrupted([&] {
        return system_calls().pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    });
    if (n < 0) {
        throw_system_error("Cannot read", path_, errno);
    }
    return static_cast<std::size_t>(n);
}

void FileDescriptor::write_all(std::span<const std::byte> bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = retry_while_interrupted(
            [&] { return system_calls().write(fd_, bytes.data(), bytes.size()); });
        if (n < 0) {
            throw_system_error("Cannot write", path_, errno);
        }
        // A write that takes no bytes would otherwise loop forever; it is reported as ENOSPC.
        if (n == 0) {
            throw_system_error("Cannot write", path_, ENOSPC);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void FileDescriptor::sync() const {
    if (system_calls().fsync(fd_) != 0) {
        throw_system_error("Cannot flush", path_, errno);
    }
}

void FileDescriptor::close() {
    const int fd = std::exchange(fd_, -1);
    // fd_ is cleared before closing, so a throw here leaves nothing for the destructor to close;
    // EINTR counts as closed.
    if (fd >= 0 && system_calls().close(fd) != 0 && errno != EINTR) {
        throw_system_error("Cannot close", path_, errno);
    }
}

const char* file_type_name(mode_t mode) noexcept {
    // Names the type from the S_IFMT bits; any type not listed is "a special file".
    switch (mode & S_IFMT) {
        case S_IFREG:
            return "a regular file";
        case S_IFDIR:
            return "a directory";
        case S_IFLNK:
            return "a symbolic link";
        case S_IFIFO:
            return "a FIFO";
        case S_IFSOCK:
            return "a socket";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        default:
            return "a special file";
    }
}

// Throws a plain Error with no system code. Example: "Cannot open 'd': it is a directory, not a
// regular file".
void refuse_file_type(std::string_view action, std::string_view path, mode_t mode,
                      std::string_view wanted) {
    std::string message(action);
    message.append(" '").append(path).append("': it is ").append(file_type_name(mode));
    message.append(", not ").append(wanted);
    throw Error(message);
}

}  // namespace carving
