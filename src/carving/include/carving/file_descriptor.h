#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace carving {

// Owns one POSIX file descriptor. Move-only; -1 means no file. Every call
// that fails throws Error naming the step, the file and the system's reason.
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

    // An existing file, read-only.
    static FileDescriptor open_for_reading(const std::string& path);
    // Creates the file, or empties an existing one, for writing.
    static FileDescriptor create_for_writing(const std::string& path);

    bool is_open() const noexcept { return fd_ >= 0; }
    int get() const noexcept { return fd_; }
    const std::string& path() const noexcept { return path_; }

    std::uint64_t size() const;
    void seek(std::uint64_t offset) const;
    // Up to buffer.size() bytes; 0 only at the end of the file. Retries EINTR.
    std::size_t read_some(std::span<std::byte> buffer) const;
    // All of bytes or an Error; a write that stops short (a full disk) is an Error.
    void write_all(std::span<const std::byte> bytes) const;
    void sync() const;
    void close();

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace carving
