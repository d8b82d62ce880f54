#pragma once

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "carving/files/system_calls.h"
#include "carving/files/system_types.h"

namespace carving::test_support {

// A count that threads add to at once; a copy takes its value.
class SharedCount {
  public:
    SharedCount() = default;
    SharedCount(const SharedCount& other) noexcept : value_(other.value_.load()) {}
    SharedCount& operator=(const SharedCount& other) noexcept {
        value_ = other.value_.load();
        return *this;
    }
    SharedCount& operator=(std::uint64_t n) noexcept {
        value_ = n;
        return *this;
    }
    SharedCount& operator+=(std::uint64_t n) noexcept {
        value_ += n;
        return *this;
    }
    // Adds n and gives the value before.
    std::uint64_t add(std::uint64_t n) noexcept { return value_.fetch_add(n); }
    operator std::uint64_t() const noexcept { return value_.load(); }

  private:
    std::atomic<std::uint64_t> value_ = 0;
};

// The system's calls, except where a test asks for a fault. Install it with
// ReplacedSystemCalls for the span of a test.
class FaultySystemCalls : public SystemCalls {
  public:
    // Reads give at most this many bytes at a time.
    std::size_t most_per_read = std::numeric_limits<std::size_t>::max();
    // Every other read, write and kernel copy is interrupted (EINTR) first.
    bool interrupt = false;
    // Writes and kernel copies stop after this many bytes in all, failing
    // from there on with write_failure.
    std::optional<std::uint64_t> writes_end_at;
    int write_failure = ENOSPC;
    // Once writes and kernel copies reach this many bytes in all, the
    // process gets SIGINT, as from Ctrl-C.
    std::optional<std::uint64_t> signal_at;
    // When set, called there instead of the SIGINT: a kill, for one.
    std::function<void()> instead_of_signal;
    // The kernel will not copy between files (as between file systems).
    bool refuse_kernel_copy = false;
    // The file system makes no unnamed files, nor files deleted on close:
    // new files are made under a temporary name.
    bool refuse_unnamed_files = false;
    // A pread that would read the byte at this offset fails with
    // read_failure, as a disk with a bad sector there does.
    std::optional<std::uint64_t> reads_fail_at;
    int read_failure = EIO;
    // The file system tells nothing of holes (SEEK_DATA and SEEK_HOLE fail).
    bool refuse_seek_data = false;
    // When not 0, these calls fail with it.
    int fsync_failure = 0;
    int rename_failure = 0;
    int link_failure = 0;
    int chown_failure = 0;
    int mkdir_failure = 0;
    // Called with the name of each folder made, once it is made.
    std::function<void(const char* name)> after_mkdir;

    // Added to by every thread that writes (the pieces of a batch).
    SharedCount written;
    // Counted on every thread that reads (a search's threads too).
    SharedCount read_by_pread;
    SharedCount preads;  // calls that read

    int openat(int directory, const char* path, int flags, mode_t mode) override {
        if (refuse_unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
            return fail(EOPNOTSUPP);
        }
        return SystemCalls::openat(directory, path, flags, mode);
    }
    int create_deleted_on_close(int directory, const char* path) override {
        return refuse_unnamed_files ? fail(EOPNOTSUPP)
                                    : SystemCalls::create_deleted_on_close(directory, path);
    }
    ssize_t read(int fd, void* buffer, std::size_t size) override {
        if (interrupted()) {
            return fail(EINTR);
        }
        return SystemCalls::read(fd, buffer, std::min(size, most_per_read));
    }
    ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) override {
        if (interrupted()) {
            return fail(EINTR);
        }
        size = std::min(size, most_per_read);
        if (reads_fail_at && static_cast<std::uint64_t>(offset) <= *reads_fail_at &&
            *reads_fail_at - static_cast<std::uint64_t>(offset) < size) {
            return fail(read_failure);
        }
        const ssize_t n = SystemCalls::pread(fd, buffer, size, offset);
        read_by_pread += n > 0 ? static_cast<std::uint64_t>(n) : 0;
        preads += n > 0 ? 1 : 0;
        return n;
    }
    off_t lseek(int fd, off_t offset, int whence) override {
        if (refuse_seek_data && (whence == SEEK_DATA || whence == SEEK_HOLE)) {
            return fail(EINVAL);
        }
        return SystemCalls::lseek(fd, offset, whence);
    }
    ssize_t write(int fd, const void* bytes, std::size_t size) override {
        if (interrupted()) {
            return fail(EINTR);
        }
        size = writable(size);
        if (size == 0) {
            return fail(write_failure);
        }
        return count_written(SystemCalls::write(fd, bytes, size));
    }
    ssize_t copy_file_range(int in, off_t* in_offset, int out, off_t* out_offset,
                            std::size_t size) override {
        if (refuse_kernel_copy) {
            return fail(EXDEV);
        }
        if (interrupted()) {
            return fail(EINTR);
        }
        size = writable(std::min(size, most_per_read));
        if (size == 0) {
            return fail(write_failure);
        }
        return count_written(SystemCalls::copy_file_range(in, in_offset, out, out_offset, size));
    }
    int fchown(int fd, uid_t owner, gid_t group) override {
        return chown_failure != 0 ? fail(chown_failure) : SystemCalls::fchown(fd, owner, group);
    }
    int fsync(int fd) override {
        return fsync_failure != 0 ? fail(fsync_failure) : SystemCalls::fsync(fd);
    }
    int renameat(int old_directory, const char* old_path, int new_directory,
                 const char* new_path) override {
        return rename_failure != 0
                   ? fail(rename_failure)
                   : SystemCalls::renameat(old_directory, old_path, new_directory, new_path);
    }
    int linkat(int old_directory, const char* old_path, int new_directory, const char* new_path,
               int flags) override {
        return link_failure != 0
                   ? fail(link_failure)
                   : SystemCalls::linkat(old_directory, old_path, new_directory, new_path, flags);
    }

    int mkdirat(int directory, const char* path, mode_t mode) override {
        if (mkdir_failure != 0) {
            return fail(mkdir_failure);
        }
        const int made = SystemCalls::mkdirat(directory, path, mode);
        if (made == 0 && after_mkdir) {
            after_mkdir(path);
        }
        return made;
    }

  private:
    ssize_t count_written(ssize_t n) {
        written += n > 0 ? static_cast<std::uint64_t>(n) : 0;
        if (signal_at && written >= *signal_at) {
            if (instead_of_signal) {
                instead_of_signal();
            }
            ::raise(SIGINT);
        }
        return n;
    }
    static int fail(int reason) {
        errno = reason;
        return -1;
    }
    bool interrupted() {
        if (!interrupt) {
            return false;
        }
        // Every other call, counted over all the threads that call.
        return interrupt_calls_.add(1) % 2 == 0;
    }
    std::size_t writable(std::size_t size) const {
        if (!writes_end_at) {
            return size;
        }
        return static_cast<std::size_t>(std::min<std::uint64_t>(
            size, *writes_end_at - std::min<std::uint64_t>(*writes_end_at, written)));
    }

    SharedCount interrupt_calls_;
};

}  // namespace carving::test_support
