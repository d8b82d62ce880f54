// The seam's calls carried out with Win32: opening, what a file is, and its
// names. Paths arrive as UTF-8 and go to the wide calls in the long form.
#include <windows.h>
#include <winioctl.h>

#include <cerrno>

#include "carving/files/system_calls.h"
#include "carving/files/windows/windows_errors.h"
#include "carving/files/windows/windows_handles.h"
#include "carving/files/windows/windows_paths.h"
#include "carving/files/windows/windows_text.h"

namespace carving {
namespace {

// Others may read, write, rename and delete a file while it is open here,
// as on POSIX.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

DWORD access_of(int flags) {
    switch (flags & O_ACCMODE) {
        case O_WRONLY:
            return GENERIC_WRITE;
        case O_RDWR:
            return GENERIC_READ | GENERIC_WRITE;
        default:
            return GENERIC_READ;
    }
}

DWORD disposition_of(int flags) {
    if ((flags & O_CREAT) == 0) {
        return (flags & O_TRUNC) != 0 ? TRUNCATE_EXISTING : OPEN_EXISTING;
    }
    if ((flags & O_EXCL) != 0) {
        return CREATE_NEW;
    }
    return (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
}

std::uint32_t sector_size_of(HANDLE disk) {
    DISK_GEOMETRY geometry{};
    DWORD returned = 0;
    if (::DeviceIoControl(disk, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry,
                          sizeof geometry, &returned, nullptr) &&
        geometry.BytesPerSector != 0) {
        return geometry.BytesPerSector;
    }
    return 4096;  // a multiple of every sector size in use
}

constexpr const char* kNamesADevice = "it names a device, not a file";

// -1 with the reason when no file or folder may be made under `path`, the
// path as the caller spelled it (before the system drops a final dot).
int refuse_unholdable(const char* path) {
    const char* reason = unholdable_name(to_utf16(path));
    return reason != nullptr ? fail_with_reason(EINVAL, reason) : 0;
}

int open_path(const std::wstring& path, int flags) {
    const PathKind kind = path_kind(path);
    if (kind == PathKind::device) {
        // Not opened at all: opening a serial port or a printer does things.
        return fail_with_reason(ENXIO, kNamesADevice);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        return fail_with_errno(EOPNOTSUPP);
    }
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if ((flags & O_NOFOLLOW) != 0) {
        attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    if ((flags & O_DIRECTORY) != 0) {
        attributes |= FILE_FLAG_BACKUP_SEMANTICS;
    }
    const DWORD access = (flags & O_DIRECTORY) != 0 ? GENERIC_READ : access_of(flags);
    HANDLE handle = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition_of(flags),
                                  attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return fail_with_last_error();
    }
    OpenFile file{path, kind, (flags & O_DIRECTORY) != 0, 0, 0};
    BY_HANDLE_FILE_INFORMATION information{};
    if (kind == PathKind::disk) {
        file.sector_size = sector_size_of(handle);
    } else if (disposition_of(flags) == CREATE_NEW) {
        // Made just now: no link, no folder, nothing to ask about.
    } else if (::GetFileInformationByHandle(handle, &information)) {
        const DWORD found = information.dwFileAttributes;
        const bool link = (found & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (flags & O_NOFOLLOW) != 0;
        const bool not_folder = file.folder && (found & FILE_ATTRIBUTE_DIRECTORY) == 0;
        if (link || not_folder) {
            ::CloseHandle(handle);
            return fail_with_errno(link ? ELOOP : ENOTDIR);
        }
    }
    return descriptor_for(handle, flags & O_ACCMODE, std::move(file));
}

// The folder a descriptor names, or the path itself when it is absolute.
std::wstring path_at(int directory, const char* path) {
    const std::wstring wide = to_utf16(path);
    const bool absolute =
        wide.size() >= 2 && (wide[1] == L':' || wide[0] == L'\\' || wide[0] == L'/');
    if (directory == AT_FDCWD || absolute) {
        return system_path(path);
    }
    const std::optional<OpenFile> folder = open_file(directory);
    return folder ? path_in_folder(folder->path, path) : std::wstring();
}

int status_at(const std::wstring& path, FileStatus* info, bool follow) {
    const PathKind kind = path_kind(path);
    if (kind != PathKind::file) {
        *info = FileStatus{};
        info->st_mode = kind == PathKind::disk ? (S_IFBLK | 0444) : (S_IFCHR | 0666);
        return 0;
    }
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return fail_with_last_error();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = ::GetFileInformationByHandle(handle, &information);
    const int result = known ? 0 : fail_with_last_error();
    ::CloseHandle(handle);
    if (known) {
        *info = status_of(information);
    }
    return result;
}

}  // namespace

int SystemCalls::open(const char* path, int flags, mode_t) {
    if ((flags & O_CREAT) != 0 && refuse_unholdable(path) != 0) {
        return -1;
    }
    const std::wstring wide = system_path(path);
    return wide.empty() ? fail_with_errno(ENOENT) : open_path(wide, flags);
}

int SystemCalls::openat(int directory, const char* path, int flags, mode_t) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        return fail_with_errno(EOPNOTSUPP);  // create_deleted_on_close() stands in
    }
    if ((flags & O_CREAT) != 0 && refuse_unholdable(path) != 0) {
        return -1;
    }
    const std::wstring wide = path_at(directory, path);
    return wide.empty() ? fail_with_errno(directory == AT_FDCWD ? ENOENT : EBADF)
                        : open_path(wide, flags);
}

int SystemCalls::close(int fd) {
    return close_descriptor(fd);
}

int SystemCalls::fstat(int fd, FileStatus* info) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    return status_of_handle(handle, open_file(fd).value_or(OpenFile{}), info);
}

int SystemCalls::stat(const char* path, FileStatus* info) {
    const std::wstring wide = system_path(path);
    return wide.empty() ? fail_with_errno(ENOENT) : status_at(wide, info, true);
}

int SystemCalls::lstat(const char* path, FileStatus* info) {
    return fstatat(AT_FDCWD, path, info, AT_SYMLINK_NOFOLLOW);
}

int SystemCalls::fstatat(int directory, const char* path, FileStatus* info, int flags) {
    const std::wstring wide = path_at(directory, path);
    if (wide.empty()) {
        return fail_with_errno(directory == AT_FDCWD ? ENOENT : EBADF);
    }
    const bool follow = (flags & AT_SYMLINK_NOFOLLOW) == 0;
    const int result = status_at(wide, info, follow);
    if (result == 0 && !follow && S_ISLNK(info->st_mode)) {
        // readlink() wants a buffer of st_size + 1 bytes.
        std::string target(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
        const ssize_t length = readlink(to_utf8(wide).c_str(), target.data(), target.size());
        info->st_size = length < 0 ? 0 : length;
    }
    return result;
}

int SystemCalls::set_status_flags(int, int) {
    return 0;  // opens never block on Windows: nothing to undo
}

int SystemCalls::block_device_size(int fd, std::uint64_t* size) {
    const HANDLE handle = handle_of(fd);
    GET_LENGTH_INFORMATION length{};
    DWORD returned = 0;
    if (handle == INVALID_HANDLE_VALUE ||
        !::DeviceIoControl(handle, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length,
                           &returned, nullptr)) {
        return handle == INVALID_HANDLE_VALUE ? -1 : fail_with_last_error();
    }
    *size = static_cast<std::uint64_t>(length.Length.QuadPart);
    return 0;
}

int SystemCalls::fchmod(int, mode_t) {
    return 0;  // a new file takes the permissions of its folder
}

int SystemCalls::fchown(int, uid_t, gid_t) {
    return 0;  // a new file belongs to whoever makes it; there is no owner number to give
}

int SystemCalls::linkat(int, const char*, int, const char*, int) {
    return fail_with_errno(EOPNOTSUPP);  // only unnamed files are linked, and Windows makes none
}

int SystemCalls::renameat(int old_directory, const char* old_path, int new_directory,
                          const char* new_path) {
    if (refuse_unholdable(new_path) != 0) {
        return -1;
    }
    const std::wstring from = path_at(old_directory, old_path);
    const std::wstring to = path_at(new_directory, new_path);
    // In one step, and on disk before this returns; a folder cannot be
    // flushed on Windows, so the write-through stands in for that.
    if (from.empty() || to.empty() ||
        !::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return from.empty() || to.empty() ? fail_with_errno(EBADF) : fail_with_last_error();
    }
    return 0;
}

int SystemCalls::create_deleted_on_close(int directory, const char* path) {
    if (refuse_unholdable(path) != 0) {
        return -1;
    }
    const std::wstring wide = path_at(directory, path);
    if (wide.empty()) {
        return fail_with_errno(directory == AT_FDCWD ? ENOENT : EBADF);
    }
    if (path_kind(wide) != PathKind::file) {
        // A device is there under every such name, to be refused as anything
        // but a regular file is where a piece would replace it.
        return fail_with_errno(EEXIST);
    }
    // The mark is the file's delete disposition, not FILE_FLAG_DELETE_ON_CLOSE,
    // which nothing takes back. Marked, the file cannot be opened by anyone
    // else, and its name stays taken until the handle closes.
    HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return fail_with_last_error();
    }
    FILE_DISPOSITION_INFO deleted{};
    deleted.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(handle, FileDispositionInfo, &deleted, sizeof deleted)) {
        // A file system that cannot mark files: the empty file goes again,
        // and the caller makes its file another way.
        ::CloseHandle(handle);
        ::DeleteFileW(wide.c_str());
        return fail_with_errno(EOPNOTSUPP);
    }
    return descriptor_for(handle, O_WRONLY, OpenFile{wide, PathKind::file, false, 0, 0});
}

int SystemCalls::keep_when_closed(int fd) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    FILE_DISPOSITION_INFO kept{};
    kept.DeleteFile = FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &kept, sizeof kept)
               ? 0
               : fail_with_last_error();
}

int SystemCalls::unlinkat(int directory, const char* path, int flags) {
    const std::wstring wide = path_at(directory, path);
    const bool removed = (flags & AT_REMOVEDIR) != 0 ? ::RemoveDirectoryW(wide.c_str())
                                                     : ::DeleteFileW(wide.c_str());
    return removed ? 0 : fail_with_last_error();
}

int SystemCalls::mkdirat(int directory, const char* path, mode_t) {
    if (refuse_unholdable(path) != 0) {
        return -1;
    }
    const std::wstring wide = path_at(directory, path);
    if (wide.empty()) {
        return fail_with_errno(directory == AT_FDCWD ? ENOENT : EBADF);
    }
    // The folder takes the permissions of the one it is made in.
    return ::CreateDirectoryW(wide.c_str(), nullptr) ? 0 : fail_with_last_error();
}

}  // namespace carving
