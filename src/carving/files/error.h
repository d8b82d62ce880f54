#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace carving {

// A failure that ends a command. The message is meant for a person: what
// failed, on which file, and the system's reason where there is one.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An Error that a system call reported; it keeps the system's code, so that a
// caller can tell a full disk from a missing file without reading the text.
class SystemError : public Error {
  public:
    // The message reads "<action> '<path>': <the reason for errnum>", e.g.
    // "Cannot open 'a.bin': No such file or directory".
    SystemError(std::string_view action, std::string_view path, int errnum);

    // `message` is the whole text, for what has no path: "Cannot write to
    // standard output: No space left on device".
    SystemError(const std::string& message, int errnum);

    const std::error_code& code() const noexcept { return code_; }

  private:
    std::error_code code_;
};

// A read that failed part-way through a file, at a known offset: "Cannot read
// '<path>' at offset <offset>: <the reason>".
class ReadError : public SystemError {
  public:
    ReadError(std::string_view path, std::uint64_t offset, int errnum);

    std::uint64_t offset() const noexcept { return offset_; }

  private:
    std::uint64_t offset_;
};

// Throws SystemError(action, path, errnum).
[[noreturn]] void throw_system_error(std::string_view action, std::string_view path, int errnum);

}  // namespace carving
