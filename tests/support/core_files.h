#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "carving/files/system_calls.h"

// Files written and read through the core's own calls, where a test or a
// bench is about those calls (long and Cyrillic paths on Windows, a loop
// device) or makes its data with them.
namespace carving::test_support {

// A new empty file at `path`, an old one there emptied, open for writing.
// A failure throws SystemError: "Cannot create '<path>': <the reason>".
inline FileDescriptor created_file(const std::string& path) {
    const int fd =
        system_calls().open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw_system_error("Cannot create", path, errno);
    }
    return FileDescriptor(fd, path);
}

inline void write_all(const FileDescriptor& file, std::string_view bytes) {
    file.write_all(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// Every byte of an open file from where it stands to its end.
inline std::string read_all(const FileDescriptor& file) {
    std::string bytes;
    std::array<std::byte, 65536> buffer;
    while (const std::size_t n = file.read_some(buffer)) {
        bytes.append(reinterpret_cast<const char*>(buffer.data()), n);
    }
    return bytes;
}

}  // namespace carving::test_support
