#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "carving/files/system_types.h"

namespace carving {

// The system calls under the file routines, as one replaceable object, so
// that tests can make any of them fail (a short read, EINTR, a full disk at a
// given byte, a failed fsync or rename) without luck. Each member behaves as
// the call of its name: a result of -1 with errno set on failure.
class SystemCalls {
  public:
    virtual ~SystemCalls() = default;

    virtual int open(const char* path, int flags, mode_t mode);
    virtual int openat(int directory, const char* path, int flags, mode_t mode);
    virtual int close(int fd);
    virtual int fstat(int fd, FileStatus* info);
    virtual int stat(const char* path, FileStatus* info);
    virtual int lstat(const char* path, FileStatus* info);
    // AT_SYMLINK_NOFOLLOW in `flags` is the only flag taken.
    virtual int fstatat(int directory, const char* path, FileStatus* info, int flags);
    virtual ssize_t readlink(const char* path, char* buffer, std::size_t size);
    // fcntl(F_SETFL).
    virtual int set_status_flags(int fd, int flags);
    // ioctl(BLKGETSIZE64): the size of a block device in bytes.
    virtual int block_device_size(int fd, std::uint64_t* size);
    virtual ssize_t read(int fd, void* buffer, std::size_t size);
    // On Windows it moves the file position as well, which costs no call
    // there: no descriptor is read both with read() and with pread().
    virtual ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset);
    // Where the file's data and holes lie (SEEK_DATA, SEEK_HOLE); reads use pread.
    virtual off_t lseek(int fd, off_t offset, int whence);
    virtual ssize_t write(int fd, const void* bytes, std::size_t size);
    virtual ssize_t copy_file_range(int in, off_t* in_offset, int out, off_t* out_offset,
                                    std::size_t size);
    virtual int ftruncate(int fd, off_t size);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    virtual int fsync(int fd);
    // sync_file_range(SYNC_FILE_RANGE_WRITE): starts writing a range to disk
    // without waiting for it.
    virtual int start_write_back(int fd, off_t offset, off_t size);
    virtual int linkat(int old_directory, const char* old_path, int new_directory,
                       const char* new_path, int flags);
    virtual int renameat(int old_directory, const char* old_path, int new_directory,
                         const char* new_path);
    virtual int unlinkat(int directory, const char* path, int flags);
    virtual int mkdirat(int directory, const char* path, mode_t mode);
    // Where a system makes no unnamed files (O_TMPFILE) but can mark a new
    // file to be deleted when it is closed, as Windows can: makes `path`,
    // found as openat() finds it, anew (EEXIST where anything is there) and
    // open for writing, so marked, and keep_when_closed() takes the mark
    // away again. A process that ends in between, however it ends, leaves
    // nothing under the name. Elsewhere both fail with EOPNOTSUPP.
    virtual int create_deleted_on_close(int directory, const char* path);
    virtual int keep_when_closed(int fd);
    // Advice only: a failure costs speed, never a result.
    virtual int madvise(void* address, std::size_t length, int advice);
};

// The system's reason for the failure `errnum` of the latest call that
// failed so, in the system's words: what a message names after the file.
std::string system_reason(int errnum);

// The calls in use: the system's own unless a test replaced them.
SystemCalls& system_calls() noexcept;

// Puts `replacement` in place of the calls in use while this object lives.
// For tests; not thread-safe, and replacements must not outlive it.
class ReplacedSystemCalls {
  public:
    explicit ReplacedSystemCalls(SystemCalls& replacement) noexcept;
    ReplacedSystemCalls(const ReplacedSystemCalls&) = delete;
    ReplacedSystemCalls& operator=(const ReplacedSystemCalls&) = delete;
    ~ReplacedSystemCalls();

  private:
    SystemCalls* previous_;
};

}  // namespace carving
