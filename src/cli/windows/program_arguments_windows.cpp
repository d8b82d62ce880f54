#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>

#include "../program_arguments.h"
#include "carving/files/windows/windows_text.h"

namespace command_line {
namespace {

// The C runtime's argv holds the arguments in the ANSI code page, where
// "Папка" can turn into "?????"; the command line itself is UTF-16.
std::vector<std::string> arguments_in_utf8(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return {argv, argv + argc};
    }
    std::vector<std::string> texts;
    for (int k = 0; k < count; ++k) {
        texts.push_back(carving::to_utf8(wide[k]));
    }
    ::LocalFree(wide);
    return texts;
}

// Text mode would turn "\n" into "\r\n" on the way out; a console shows the
// UTF-8 it is given, and draws the progress bar's escape sequences.
void prepare_streams() {
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
    for (const DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE console = ::GetStdHandle(stream);
        DWORD mode = 0;
        if (console != INVALID_HANDLE_VALUE && ::GetConsoleMode(console, &mode)) {
            ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
    }
}

}  // namespace

ProgramArguments::ProgramArguments(int argc, char** argv)
    : ProgramArguments(arguments_in_utf8(argc, argv)) {
    prepare_streams();
}

}  // namespace command_line
