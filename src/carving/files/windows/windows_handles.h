#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "carving/files/system_types.h"
#include "carving/files/windows/windows_paths.h"

namespace carving {

// What the port keeps of a descriptor beside its handle: the path it was
// opened by (openat() and renameat() name files inside a folder descriptor)
// and, for a disk, its sector size and the position read() goes on from.
struct OpenFile {
    std::wstring path;
    PathKind kind = PathKind::file;
    bool folder = false;
    std::uint32_t sector_size = 0;
    std::uint64_t position = 0;
};

// A C runtime descriptor for `handle`, which it then owns, and the handle of
// a descriptor; -1 and INVALID_HANDLE_VALUE with errno EBADF when there is none.
int descriptor_for(HANDLE handle, int flags, OpenFile file) noexcept;
HANDLE handle_of(int fd) noexcept;
std::optional<OpenFile> open_file(int fd);
void set_position(int fd, std::uint64_t position);
// Closes the descriptor and its handle, forgetting what was kept.
int close_descriptor(int fd) noexcept;

// What GetFileInformationByHandle tells, as stat() tells it.
FileStatus status_of(const BY_HANDLE_FILE_INFORMATION& information) noexcept;
// stat() of an open handle: what kind of file, and the rest for a disk file.
int status_of_handle(HANDLE handle, const OpenFile& file, FileStatus* info) noexcept;

}  // namespace carving
