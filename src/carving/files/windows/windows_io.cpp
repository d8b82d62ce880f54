// The seam's calls carried out with Win32: reading, writing, flushing,
// and where symbolic links and junctions point.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "carving/files/sector_reads.h"
#include "carving/files/system_calls.h"
#include "carving/files/windows/windows_errors.h"
#include "carving/files/windows/windows_handles.h"
#include "carving/files/windows/windows_paths.h"
#include "carving/files/windows/windows_text.h"

namespace carving {
namespace {

// ReadFile and WriteFile count in 32 bits.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

OVERLAPPED at_offset(std::uint64_t offset) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

// One ReadFile, from `offset` or, without one, from the file position.
ssize_t read_handle(HANDLE handle, void* buffer, std::size_t size, const std::uint64_t* offset) {
    DWORD got = 0;
    OVERLAPPED overlapped = at_offset(offset != nullptr ? *offset : 0);
    if (!::ReadFile(handle, buffer, static_cast<DWORD>(std::min(size, kMostPerCall)), &got,
                    offset != nullptr ? &overlapped : nullptr)) {
        const DWORD code = ::GetLastError();
        // The end of the file, or of a pipe whose writer has gone.
        return code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE ? 0 : fail_with(code);
    }
    return static_cast<ssize_t>(got);
}

ssize_t read_disk(HANDLE handle, const OpenFile& file, void* buffer, std::size_t size,
                  std::uint64_t offset) {
    return read_in_sectors(offset, buffer, size, file.sector_size,
                           [handle](std::uint64_t at, void* sectors, std::size_t span) {
                               return read_handle(handle, sectors, span, &at);
                           });
}

// What a reparse point holds, as FSCTL_GET_REPARSE_POINT gives it, for the
// two kinds that point at a path.
struct ReparseData {
    ULONG tag;
    USHORT data_length;
    USHORT reserved;
    USHORT substitute_offset;
    USHORT substitute_length;
    USHORT print_offset;
    USHORT print_length;
};

std::wstring reparse_target(const std::vector<std::byte>& buffer) {
    ReparseData data{};
    std::memcpy(&data, buffer.data(), sizeof data);
    std::size_t names = sizeof data;
    bool relative = false;
    if (data.tag == IO_REPARSE_TAG_SYMLINK) {
        ULONG flags = 0;
        std::memcpy(&flags, buffer.data() + names, sizeof flags);
        names += sizeof flags;
        relative = (flags & SYMLINK_FLAG_RELATIVE) != 0;
    } else if (data.tag != IO_REPARSE_TAG_MOUNT_POINT) {
        return {};
    }
    const std::size_t start = names + data.substitute_offset;
    if (start + data.substitute_length > buffer.size()) {
        return {};
    }
    std::wstring target(data.substitute_length / sizeof(wchar_t), L'\0');
    std::memcpy(target.data(), buffer.data() + start, data.substitute_length);
    if (!relative && target.rfind(L"\\??\\", 0) == 0) {
        target = L"\\\\?\\" + target.substr(4);  // the NT form of the Win32 long form
    }
    return target;
}

// The allocated stretch of the file at or after `from` up to `size`, merged
// with those that touch it: {size, size} when none is left. A file system
// that cannot tell (or wine) has the whole file as one stretch.
std::pair<std::int64_t, std::int64_t> data_after(HANDLE handle, std::int64_t from,
                                                 std::int64_t size) {
    FILE_ALLOCATED_RANGE_BUFFER asked{};
    asked.FileOffset.QuadPart = from;
    asked.Length.QuadPart = size - from;
    std::array<FILE_ALLOCATED_RANGE_BUFFER, 64> ranges{};
    DWORD returned = 0;
    if (!::DeviceIoControl(handle, FSCTL_QUERY_ALLOCATED_RANGES, &asked, sizeof asked,
                           ranges.data(), sizeof ranges, &returned, nullptr) &&
        ::GetLastError() != ERROR_MORE_DATA) {
        return {from, size};
    }
    const std::size_t count = returned / sizeof(FILE_ALLOCATED_RANGE_BUFFER);
    if (count == 0) {
        return {size, size};
    }
    const std::int64_t begin = std::max(from, ranges[0].FileOffset.QuadPart);
    std::int64_t end = ranges[0].FileOffset.QuadPart + ranges[0].Length.QuadPart;
    for (std::size_t k = 1; k < count && ranges[k].FileOffset.QuadPart == end; ++k) {
        end += ranges[k].Length.QuadPart;
    }
    // The last range of a full answer may go on: then the hole is further.
    return {begin, std::min(count == ranges.size() ? size : end, size)};
}

}  // namespace

off_t SystemCalls::lseek(int fd, off_t offset, int whence) {
    const HANDLE handle = handle_of(fd);
    LARGE_INTEGER size{};
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    if (whence != SEEK_DATA && whence != SEEK_HOLE) {
        LARGE_INTEGER distance{};
        distance.QuadPart = offset;
        const DWORD method = whence == SEEK_CUR   ? FILE_CURRENT
                             : whence == SEEK_END ? FILE_END
                                                  : FILE_BEGIN;
        return ::SetFilePointerEx(handle, distance, &size, method) ? size.QuadPart
                                                                   : fail_with_last_error();
    }
    if (!::GetFileSizeEx(handle, &size)) {
        return fail_with_last_error();
    }
    if (offset < 0 || offset >= size.QuadPart) {
        return fail_with_errno(ENXIO);
    }
    const auto [begin, end] = data_after(handle, offset, size.QuadPart);
    if (whence == SEEK_DATA) {
        return begin < size.QuadPart ? begin : fail_with_errno(ENXIO);
    }
    return begin > offset ? offset : end;  // `offset` in a hole is the hole's start
}

ssize_t SystemCalls::readlink(const char* path, char* buffer, std::size_t size) {
    const std::wstring wide = system_path(path);
    HANDLE handle = ::CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return fail_with_last_error();
    }
    std::vector<std::byte> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD returned = 0;
    const bool read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                        static_cast<DWORD>(data.size()), &returned, nullptr);
    const DWORD code = ::GetLastError();
    ::CloseHandle(handle);
    if (!read) {
        return code == ERROR_NOT_A_REPARSE_POINT ? fail_with_errno(EINVAL) : fail_with(code);
    }
    data.resize(returned);
    const std::string target = to_utf8(reparse_target(data));
    if (target.empty()) {
        return fail_with_errno(EINVAL);
    }
    const std::size_t length = std::min(size, target.size());
    std::memcpy(buffer, target.data(), length);
    return static_cast<ssize_t>(length);
}

ssize_t SystemCalls::read(int fd, void* buffer, std::size_t size) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const std::optional<OpenFile> file = open_file(fd);
    if (!file || file->kind != PathKind::disk) {
        return read_handle(handle, buffer, size, nullptr);
    }
    const ssize_t got = read_disk(handle, *file, buffer, size, file->position);
    if (got > 0) {
        set_position(fd, file->position + static_cast<std::uint64_t>(got));
    }
    return got;
}

ssize_t SystemCalls::pread(int fd, void* buffer, std::size_t size, off_t offset) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    if (offset < 0) {
        return fail_with_errno(EINVAL);
    }
    const auto at = static_cast<std::uint64_t>(offset);
    const std::optional<OpenFile> file = open_file(fd);
    if (file && file->kind == PathKind::disk) {
        return read_disk(handle, *file, buffer, size, at);
    }
    // One call: ReadFile at an offset. On a synchronous handle it also moves
    // the file position there, which pread would not; no descriptor here is
    // read both ways (read() takes lists and pipes from their start), so the
    // position is not put back. Threads may read one handle at once, each at
    // offsets of its own; Windows carries out their reads one at a time.
    return read_handle(handle, buffer, size, &at);
}

ssize_t SystemCalls::write(int fd, const void* bytes, std::size_t size) {
    const HANDLE handle = handle_of(fd);
    DWORD written = 0;
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    if (!::WriteFile(handle, bytes, static_cast<DWORD>(std::min(size, kMostPerCall)), &written,
                     nullptr)) {
        return fail_with_last_error();
    }
    return static_cast<ssize_t>(written);
}

ssize_t SystemCalls::copy_file_range(int, off_t*, int, off_t*, std::size_t) {
    return fail_with_errno(EOPNOTSUPP);  // no copy inside the kernel: the buffered loop copies
}

int SystemCalls::ftruncate(int fd, off_t size) {
    const HANDLE handle = handle_of(fd);
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    if (!::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end)) {
        return fail_with_last_error();
    }
    return 0;
}

int SystemCalls::fsync(int fd) {
    const HANDLE handle = handle_of(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const std::optional<OpenFile> file = open_file(fd);
    if (file && file->folder) {
        return 0;  // a folder cannot be flushed; its entries are written through
    }
    return ::FlushFileBuffers(handle) ? 0 : fail_with_last_error();
}

int SystemCalls::start_write_back(int, off_t, off_t) {
    return 0;  // the system writes back on its own; fsync() still waits for all
}

int SystemCalls::madvise(void*, std::size_t, int) {
    return 0;  // advice only, which Windows does without
}

}  // namespace carving
