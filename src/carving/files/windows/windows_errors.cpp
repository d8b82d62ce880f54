/*
 * Turns Win32 errors and the port's own failures into an errno and a -1 result, and keeps each
 * thread's latest failure so that a later message can give Windows' own words or the port's
 * reason. The fail_ functions write that record and set errno; system_reason reads it back, but
 * only when asked about the same errno, and otherwise falls back to the standard text. It has to
 * be called on the failing thread, before another failure there replaces the record.
 */
#include "carving/files/windows/windows_errors.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "carving/files/system_calls.h"
#include "carving/files/windows/windows_text.h"

namespace carving {
namespace {

// The latest failure of this thread: the errno it set and the Win32 error
// it came from, or the port's own words for it.
struct LastFailure {
    int errnum = 0;
    DWORD code = ERROR_SUCCESS;
    const char* reason = nullptr;
};
// One record per thread, so a call failing on one thread never changes the message another thread
// gives for its own failure.
thread_local LastFailure t_last;

// Many Win32 codes fold into one errno, and any code not listed becomes EIO; ERROR_BAD_NET_NAME,
// for example, gives ENOENT.
int errno_of(DWORD code) noexcept {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILE_TOO_LARGE:
            return EFBIG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_COMMITMENT_LIMIT:
            return ENOMEM;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
            return EOPNOTSUPP;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        default:
            return EIO;
    }
}

std::string windows_message(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // When FormatMessageW fails the length is 0, the message stays empty, and the numbered
    // fallback below is used.
    std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
    ::LocalFree(text);
    // System messages end in a period and a line break; these are trimmed so the text reads well
    // after a file name.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    if (message.empty()) {
        return "Windows error " + std::to_string(code);
    }
    return to_utf8(message);
}

}  // namespace

int fail_with(DWORD code) noexcept {
    // The reason is left null here, so a reason from an earlier failure does not outlive this one.
    t_last = {errno_of(code), code};
    errno = t_last.errnum;
    return -1;
}

int fail_with_last_error() noexcept {
    return fail_with(::GetLastError());
}

int fail_with_errno(int errnum) noexcept {
    return fail_with_reason(errnum, nullptr);
}

int fail_with_reason(int errnum, const char* reason) noexcept {
    // ERROR_SUCCESS marks that there is no Win32 code, so system_reason never looks up a Windows
    // message for this failure.
    t_last = {errnum, ERROR_SUCCESS, reason};
    errno = errnum;
    return -1;
}

std::string system_reason(int errnum) {
    const LastFailure last = t_last;
    // The record counts only if its errno matches: a record of EACCES from
    // ERROR_PRIVILEGE_NOT_HELD says nothing about a later ENOENT.
    if (last.errnum == errnum && last.reason != nullptr) {
        return last.reason;
    }
    if (last.errnum == errnum && last.code != ERROR_SUCCESS) {
        return windows_message(last.code);
    }
    return std::generic_category().message(errnum);
}

}  // namespace carving
