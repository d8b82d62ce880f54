/*
 * Converts text between UTF-8 and UTF-16 in two passes of a Windows call: the first asks for the
 * length, the second fills a string of exactly that length.
 */
#include "carving/files/windows/windows_text.h"

#include <windows.h>

#include <limits>

namespace carving {

std::wstring to_utf16(std::string_view utf8) {
    // Input whose length does not fit the int the call takes gives an empty string.
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // The error flag makes an invalid sequence return 0, leaving the string empty. The explicit
    // size means no null is written.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (length > 0) {
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                              length);
    }
    return wide;
}

std::string to_utf8(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const int size = static_cast<int>(utf16.size());
    // Here the flag likewise rejects an unpaired surrogate.
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size,
                                             nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    if (length > 0) {
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, narrow.data(),
                              length, nullptr, nullptr);
    }
    return narrow;
}

}  // namespace carving
