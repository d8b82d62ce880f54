#pragma once

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace test_files {

// What the system says of a file that is not there, as an error message
// gives it after the file's name: its C library's words on POSIX, and the
// words of FormatMessageW on Windows. A test program that runs another
// system's build (nareznik-cli.exe under wine) is told that system's words
// in NAREZNIK_MISSING_FILE_REASON.
inline std::string missing_file_reason() {
#ifdef _WIN32
    wchar_t text[512] = {};
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         ERROR_FILE_NOT_FOUND, 0, text, 512, nullptr);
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
#else
    const char* told = std::getenv("NAREZNIK_MISSING_FILE_REASON");
    return told != nullptr ? told : "No such file or directory";
#endif
}

}  // namespace test_files
