/*
 * Owns a POSIX file descriptor together with the path it was opened by, so that each failing call
 * throws a SystemError naming that path. A move hands the descriptor over and leaves -1 behind,
 * which the destructor and close take as nothing to close. Each member wraps one system call.
 */
#include "carving/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "carving/error.h"

namespace carving {

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check a self-move would close the very descriptor it then keeps.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        // Don't retry close on EINTR: the descriptor is gone either way.
        ::close(fd_);
    }
}

FileDescriptor FileDescriptor::open_for_reading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw_system_error("Cannot open", path, errno);
    }
    return FileDescriptor(fd, path);
}

FileDescriptor FileDescriptor::create_for_writing(const std::string& path) {
    // Truncates an existing file to empty; 0666 is further narrowed by the process umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw_system_error("Cannot create", path, errno);
    }
    return FileDescriptor(fd, path);
}

std::uint64_t FileDescriptor::size() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        throw_system_error("Cannot get the size of", path_, errno);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

void FileDescriptor::seek(std::uint64_t offset) const {
    // An offset past off_t's range would turn negative in the cast, so it fails with EINVAL
    // instead.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        throw_system_error("Cannot seek in", path_, EINVAL);
    }
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        throw_system_error("Cannot seek in", path_, errno);
    }
}

// Retries only on EINTR; returns 0 at end of file and may return fewer bytes than asked.
std::size_t FileDescriptor::read_some(std::span<std::byte> buffer) const {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            throw_system_error("Cannot read", path_, errno);
        }
    }
}

void FileDescriptor::write_all(std::span<const std::byte> bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_system_error("Cannot write", path_, errno);
        }
        // A zero-byte write with bytes still left would loop forever, so it is reported as a full
        // disk.
        if (n == 0) {
            throw_system_error("Cannot write", path_, ENOSPC);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void FileDescriptor::sync() const {
    if (::fsync(fd_) != 0) {
        throw_system_error("Cannot flush", path_, errno);
    }
}

void FileDescriptor::close() {
    const int fd = std::exchange(fd_, -1);
    // fd_ is set to -1 first, so the destructor never closes again even when this throws; EINTR is
    // not reported since the descriptor is released either way.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
        throw_system_error("Cannot close", path_, errno);
    }
}

}  // namespace carving
