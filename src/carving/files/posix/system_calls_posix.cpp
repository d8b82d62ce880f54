/*
 * Implements SystemCalls on Linux by forwarding each member to the system call of its name and
 * returning that call's result with errno as the call left it. A few members reach calls named
 * otherwise: set_status_flags goes to fcntl(F_SETFL), block_device_size goes to
 * ioctl(BLKGETSIZE64), and start_write_back goes to sync_file_range. create_deleted_on_close and
 * keep_when_closed do no call at all and always fail with EOPNOTSUPP. system_reason turns an errno
 * value into the generic category's message text.
 */
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "carving/files/system_calls.h"

namespace carving {

int SystemCalls::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int SystemCalls::openat(int directory, const char* path, int flags, mode_t mode) {
    return ::openat(directory, path, flags, mode);
}

int SystemCalls::close(int fd) {
    return ::close(fd);
}

int SystemCalls::fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}

int SystemCalls::stat(const char* path, struct stat* info) {
    return ::stat(path, info);
}

int SystemCalls::lstat(const char* path, struct stat* info) {
    return ::lstat(path, info);
}

int SystemCalls::fstatat(int directory, const char* path, struct stat* info, int flags) {
    return ::fstatat(directory, path, info, flags);
}

ssize_t SystemCalls::readlink(const char* path, char* buffer, std::size_t size) {
    return ::readlink(path, buffer, size);
}

// F_SETFL replaces the whole set of status flags, so `flags` must be the complete set wanted, not
// one flag to add.
int SystemCalls::set_status_flags(int fd, int flags) {
    return ::fcntl(fd, F_SETFL, flags);
}

int SystemCalls::create_deleted_on_close(int, const char*) {
    errno = EOPNOTSUPP;  // O_TMPFILE makes files without a name instead
    return -1;
}

int SystemCalls::keep_when_closed(int) {
    errno = EOPNOTSUPP;
    return -1;
}

int SystemCalls::madvise(void* address, std::size_t length, int advice) {
    return ::madvise(address, length, advice);
}

// On success the ioctl writes the device's size in bytes into *size and returns 0.
int SystemCalls::block_device_size(int fd, std::uint64_t* size) {
    return ::ioctl(fd, BLKGETSIZE64, size);
}

ssize_t SystemCalls::read(int fd, void* buffer, std::size_t size) {
    return ::read(fd, buffer, size);
}

ssize_t SystemCalls::pread(int fd, void* buffer, std::size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset);
}

off_t SystemCalls::lseek(int fd, off_t offset, int whence) {
    return ::lseek(fd, offset, whence);
}

ssize_t SystemCalls::write(int fd, const void* bytes, std::size_t size) {
    return ::write(fd, bytes, size);
}

ssize_t SystemCalls::copy_file_range(int in, off_t* in_offset, int out, off_t* out_offset,
                                     std::size_t size) {
    // The trailing 0 is copy_file_range's flags argument, which must be zero. A non-null offset
    // pointer is advanced by the call in place of that descriptor's file position.
    return ::copy_file_range(in, in_offset, out, out_offset, size, 0);
}

int SystemCalls::ftruncate(int fd, off_t size) {
    return ::ftruncate(fd, size);
}

int SystemCalls::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int SystemCalls::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

int SystemCalls::fsync(int fd) {
    return ::fsync(fd);
}

// With SYNC_FILE_RANGE_WRITE alone the call starts write-out of the range's dirty pages and
// returns without waiting. It promises nothing about durability, so fsync is still needed for
// that.
int SystemCalls::start_write_back(int fd, off_t offset, off_t size) {
    return ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WRITE);
}

int SystemCalls::linkat(int old_directory, const char* old_path, int new_directory,
                        const char* new_path, int flags) {
    return ::linkat(old_directory, old_path, new_directory, new_path, flags);
}

int SystemCalls::renameat(int old_directory, const char* old_path, int new_directory,
                          const char* new_path) {
    return ::renameat(old_directory, old_path, new_directory, new_path);
}

int SystemCalls::unlinkat(int directory, const char* path, int flags) {
    return ::unlinkat(directory, path, flags);
}

int SystemCalls::mkdirat(int directory, const char* path, mode_t mode) {
    return ::mkdirat(directory, path, mode);
}

// Uses the value passed in, not the current errno, so it stays correct after later calls have
// overwritten errno.
std::string system_reason(int errnum) {
    return std::generic_category().message(errnum);
}

}  // namespace carving
