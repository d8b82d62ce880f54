/*
 * Keeps, beside the C runtime's own descriptor table, a map from each descriptor to what the port
 * remembers of it, and turns Win32 file information into stat() results. descriptor_for wraps a
 * handle in a descriptor and records its entry; open_file and set_position read and update that
 * entry; close_descriptor forgets it and closes. Every access to the map holds g_lock, and
 * open_file hands back a copy, so no caller keeps the lock.
 */
#include "carving/files/windows/windows_handles.h"

#include <io.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "carving/files/windows/windows_errors.h"

namespace carving {
namespace {

std::mutex g_lock;
std::map<int, OpenFile>& open_files() {
    static std::map<int, OpenFile> files;
    return files;
}

}  // namespace

int descriptor_for(HANDLE handle, int flags, OpenFile file) noexcept {
    ::SetLastError(ERROR_SUCCESS);
    // _O_BINARY keeps the runtime from converting line ends in what is read or written.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        // The runtime's reason: a Win32 error when a call under it failed
        // (GetFileType of a handle it cannot tell), else its own errno.
        const DWORD code = ::GetLastError();
        const int errnum = errno;
        ::CloseHandle(handle);
        return code != ERROR_SUCCESS ? fail_with(code) : fail_with_errno(errnum);
    }
    // If storing the entry throws, the descriptor is closed, which closes its handle as well, so
    // no descriptor is ever left without an entry.
    try {
        const std::lock_guard lock(g_lock);
        open_files()[fd] = std::move(file);
    } catch (...) {
        ::_close(fd);
        return fail_with_errno(ENOMEM);
    }
    return fd;
}

HANDLE handle_of(int fd) noexcept {
    const intptr_t handle = ::_get_osfhandle(fd);
    // -1 means no such descriptor: errno becomes EBADF, and the -1 goes back as
    // INVALID_HANDLE_VALUE, which is what callers test.
    if (handle == -1) {
        fail_with_errno(EBADF);
    }
    return reinterpret_cast<HANDLE>(handle);
}

std::optional<OpenFile> open_file(int fd) {
    const std::lock_guard lock(g_lock);
    const auto found = open_files().find(fd);
    if (found == open_files().end()) {
        return std::nullopt;
    }
    // A copy, so the caller reads it without the lock and a later set_position does not change it.
    return found->second;
}

void set_position(int fd, std::uint64_t position) {
    const std::lock_guard lock(g_lock);
    const auto found = open_files().find(fd);
    if (found != open_files().end()) {
        found->second.position = position;
    }
}

int close_descriptor(int fd) noexcept {
    {
        const std::lock_guard lock(g_lock);
        // The entry goes first, and stays gone even if _close then fails.
        open_files().erase(fd);
    }
    if (::_close(fd) != 0) {
        return fail_with_errno(errno);
    }
    return 0;
}

FileStatus status_of(const BY_HANDLE_FILE_INFORMATION& information) noexcept {
    FileStatus info;
    info.st_dev = information.dwVolumeSerialNumber;
    // The two halves make one index: high 1 and low 5 give 0x100000005.
    info.st_ino = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    info.st_nlink = information.nNumberOfLinks;
    info.st_size = static_cast<std::int64_t>((std::uint64_t{information.nFileSizeHigh} << 32) |
                                             information.nFileSizeLow);
    const DWORD attributes = information.dwFileAttributes;
    // Only the read-only attribute shapes permissions, 0444 with it and 0666 without; links and
    // folders always get 0777.
    const mode_t permissions = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    // Tested before the folder bit, so a junction on a folder reads as a link.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        info.st_mode = S_IFLNK | 0777;
    } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        info.st_mode = S_IFDIR | 0777;
    } else {
        info.st_mode = S_IFREG | permissions;
    }
    return info;
}

int status_of_handle(HANDLE handle, const OpenFile& file, FileStatus* info) noexcept {
    // A character device or pipe gets a zeroed status holding only its type.
    switch (::GetFileType(handle)) {
        case FILE_TYPE_CHAR:
            *info = FileStatus{};
            info->st_mode = S_IFCHR | 0666;
            return 0;
        case FILE_TYPE_PIPE:
            *info = FileStatus{};
            info->st_mode = S_IFIFO | 0666;
            return 0;
        default:
            break;
    }
    // A disk reports a read-only block device of size 0; its length comes from block_device_size
    // instead.
    if (file.kind == PathKind::disk) {
        *info = FileStatus{};
        info->st_mode = S_IFBLK | 0444;
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) {
        return fail_with_last_error();
    }
    *info = status_of(information);
    return 0;
}

}  // namespace carving
