#pragma once

#include <windows.h>

namespace carving {

// Sets errno to the POSIX code nearest the Win32 error `code` and keeps
// `code`, so that the message of the failure can give Windows' own words.
// Returns -1, the failed call's result.
int fail_with(DWORD code) noexcept;
// The same for the thread's last Win32 error.
int fail_with_last_error() noexcept;
// A failure that has no Win32 error behind it.
int fail_with_errno(int errnum) noexcept;
// A failure the port finds itself, with what a message says after the
// file's name; `reason` must live as long as the program.
int fail_with_reason(int errnum, const char* reason) noexcept;

}  // namespace carving
