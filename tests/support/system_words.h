#pragma once

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace test_files {

#ifdef _WIN32
// FormatMessageW's words for the Win32 error `code`, as an error message
// ends with them: in UTF-8, without the closing full stop.
inline std::string windows_words(DWORD code) {
    wchar_t text[512] = {};
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, text, 512, nullptr);
    std::wstring words(text, length);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L'.' || words.back() == L' ')) {
        words.pop_back();
    }
    std::string utf8(static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, words.data(),
                                                                    static_cast<int>(words.size()),
                                                                    nullptr, 0, nullptr, nullptr)),
                     '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, words.data(), static_cast<int>(words.size()), utf8.data(),
                          static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}
#endif

// What the system says of a file that is not there, as an error message
// gives it after the file's name: its C library's words on POSIX, and the
// words of FormatMessageW on Windows. A test program that runs another
// system's build (nareznik-cli.exe under wine) is told that system's words
// in NAREZNIK_MISSING_FILE_REASON.
inline std::string missing_file_reason() {
#ifdef _WIN32
    return windows_words(ERROR_FILE_NOT_FOUND);
#else
    const char* told = std::getenv("NAREZNIK_MISSING_FILE_REASON");
    return told != nullptr ? told : "No such file or directory";
#endif
}

// What it says when a folder on the way to the file is not there: Windows
// tells that apart from a missing file.
inline std::string missing_path_reason() {
#ifdef _WIN32
    return windows_words(ERROR_PATH_NOT_FOUND);
#else
    return "No such file or directory";
#endif
}

// What it says of an access the file's permissions or its opening deny.
inline std::string access_denied_reason() {
#ifdef _WIN32
    return windows_words(ERROR_ACCESS_DENIED);
#else
    return "Permission denied";
#endif
}

}  // namespace test_files
