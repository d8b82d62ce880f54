#pragma once

// The types and constants of the system calls as the core uses them, for
// Windows: the POSIX calls of the seam are carried out with Win32 (see
// system_calls_windows.cpp), and what the C runtime of mingw-w64 lacks is
// defined here. Flags that mean nothing on Windows are 0; the others take
// bits the runtime leaves free.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#define O_CLOEXEC 0
#define O_NOCTTY 0
#define O_NONBLOCK 0x0100000
#define O_NOFOLLOW 0x0200000
#define O_DIRECTORY 0x0400000
#define O_TMPFILE (0x0800000 | O_DIRECTORY)
// A folder opened only to find files in: Windows opens every folder so.
#define O_PATH 0

#define S_IFLNK 0xA000
#define S_IFSOCK 0xC000
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)
#define S_ISSOCK(m) (((m)&S_IFMT) == S_IFSOCK)

#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_REMOVEDIR 0x200
#define AT_SYMLINK_FOLLOW 0x400
#define AT_EMPTY_PATH 0x1000

// Windows has no separate code for a full quota; ENOSPC stands for both.
#define EDQUOT ENOSPC

// lseek()'s questions about holes, as Linux numbers them.
#define SEEK_DATA 3
#define SEEK_HOLE 4

// Windows gives files no numeric owner; the seam's fchown() takes these.
using uid_t = unsigned int;
using gid_t = unsigned int;

namespace carving {

// What stat() tells about a file. A file's identity is the serial number of
// its volume and its 64-bit index there (the C runtime's st_ino is 16 bits,
// and 0 for every file).
struct FileStatus {
    std::uint64_t st_dev = 0;
    std::uint64_t st_ino = 0;
    mode_t st_mode = 0;
    std::uint32_t st_nlink = 0;
    std::uint32_t st_uid = 0;
    std::uint32_t st_gid = 0;
    std::int64_t st_size = 0;
};

// How much a search reads at a time. A ReadFile costs more a call than a
// read() (under wine, a round trip to its server as well), so fewer, larger
// reads: 4 MiB read a gibibyte in two thirds of the time 1 MiB took.
inline constexpr std::size_t kSearchReadBytes = std::size_t{4} << 20;

constexpr bool is_path_separator(char c) noexcept {
    return c == '/' || c == '\\';
}
// The length of the part of `path` that names where it starts: a drive
// with or without a separator after it, the two separators of a share or of
// the long form, a lone separator, or nothing for a relative path.
constexpr std::size_t path_root_length(std::string_view path) noexcept {
    if (path.size() >= 2 && path[1] == ':') {
        return path.size() >= 3 && is_path_separator(path[2]) ? 3 : 2;
    }
    if (path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1])) {
        return 2;
    }
    return !path.empty() && is_path_separator(path[0]) ? 1 : 0;
}

}  // namespace carving
