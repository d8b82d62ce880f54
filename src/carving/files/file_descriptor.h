#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "carving/files/system_types.h"

namespace carving {

// What an open for reading accepts. Anything else (a FIFO, a socket, a
// character device, a directory) is refused with an Error that names the
// file and what it is, before a byte is read.
enum class AcceptedFiles {
    regular_files,                    // list files
    regular_files_and_block_devices,  // data files: disks and partitions are carved too
};

// Which file a descriptor is: two descriptors with equal identities name the
// same file, however its paths are spelled.
struct FileIdentity {
    decltype(FileStatus::st_dev) device = 0;
    decltype(FileStatus::st_ino) inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    // The file a status describes.
    static FileIdentity of(const FileStatus& info) noexcept;
    // The file `path` names, links followed; none where nothing can be
    // looked at there (missing, no permission to search a folder).
    static std::optional<FileIdentity> at(const std::string& path);
};

// Owns one POSIX file descriptor. Move-only; -1 means no file. Every call
// that fails throws Error (SystemError where the system gave a reason) naming
// the step, the file and the reason. Every call goes through system_calls().
class FileDescriptor {
  public:
    FileDescriptor() = default;
    FileDescriptor(int fd, std::string path) noexcept : fd_(fd), path_(std::move(path)) {}
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    // Closes quietly; call close() where a failed close must be reported.
    ~FileDescriptor();

    // An existing file, read-only. The open never blocks (a FIFO without a
    // writer would wait forever); what it opened is checked against
    // `accepted` before the descriptor goes back to blocking reads.
    static FileDescriptor open_for_reading(const std::string& path, AcceptedFiles accepted);

    bool is_open() const noexcept { return fd_ >= 0; }
    int get() const noexcept { return fd_; }
    const std::string& path() const noexcept { return path_; }

    FileIdentity identity() const;
    // A block device's size comes from the device; its fstat size reads 0.
    std::uint64_t size() const;
    // Up to buffer.size() bytes; 0 only at the end of the file. Retries EINTR.
    std::size_t read_some(std::span<std::byte> buffer) const;
    // The same from `offset` on, leaving the file position alone; 0 at or
    // past the end, whatever the file system.
    std::size_t read_some_at(std::uint64_t offset, std::span<std::byte> buffer) const;
    // All of bytes or an Error; a write that stops short (a full disk) is an Error.
    void write_all(std::span<const std::byte> bytes) const;
    void sync() const;
    void close();

  private:
    int fd_ = -1;
    std::string path_;
    std::optional<FileIdentity> identity_;  // known from the open; it never changes
};

// Opens a data file, what Find, One, All and carve read, in the window and
// on the command line alike: a regular file or a block device.
FileDescriptor open_data_file(const std::string& path);

// "a FIFO", "a directory", "a symbolic link"...: what a file of this mode is,
// for messages.
const char* file_type_name(mode_t mode) noexcept;

// Throws Error "<action> '<path>': it is <what a file of `mode` is>, not
// <wanted>", as "Cannot create 'a.wav': it is a FIFO, not a regular file".
[[noreturn]] void refuse_file_type(std::string_view action, std::string_view path, mode_t mode,
                                   std::string_view wanted);

}  // namespace carving
