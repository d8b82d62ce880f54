#pragma once

// The types and constants of the system calls, as the system has them.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace carving {

// What stat() tells about a file.
using FileStatus = struct stat;

// How much a search reads at a time: a read() costs next to nothing beside
// its bytes, and a mebibyte is still in the processor's cache when the scan
// reads it back.
inline constexpr std::size_t kSearchReadBytes = std::size_t{1} << 20;

constexpr bool is_path_separator(char c) noexcept {
    return c == '/';
}
// The length of the part of `path` that names where it starts: "/" or nothing.
constexpr std::size_t path_root_length(std::string_view path) noexcept {
    return !path.empty() && path[0] == '/' ? 1 : 0;
}

}  // namespace carving
