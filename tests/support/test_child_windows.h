#pragma once

// Windows has no fork: a test that needs a process of its own (one to kill)
// starts the test program again for itself alone, handing it a folder; in
// that run, test_child_folder() gives the folder and the test's body takes
// the child's part.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace carving::test_support {

inline constexpr const wchar_t* kTestChildVariable = L"NAREZNIK_TEST_CHILD";

// The folder handed over, in the child's run only.
inline std::optional<std::filesystem::path> test_child_folder() {
    const wchar_t* folder = ::_wgetenv(kTestChildVariable);
    if (folder == nullptr || *folder == L'\0') {
        return std::nullopt;
    }
    return std::filesystem::path(folder);
}

// Runs the running test again in a new process, handing it `folder`, and
// gives the exit code it ended with.
inline DWORD run_this_test_in_child(const std::filesystem::path& folder) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
    std::wstring program(MAX_PATH, L'\0');
    program.resize(::GetModuleFileNameW(nullptr, program.data(), MAX_PATH));
    std::wstring command = L"\"" + program + L"\" --gtest_brief=1 --gtest_filter=" +
                           std::filesystem::path(filter).wstring();
    ::SetEnvironmentVariableW(kTestChildVariable, folder.wstring().c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE,
                                          0, nullptr, nullptr, &startup, &process);
    ::SetEnvironmentVariableW(kTestChildVariable, nullptr);
    if (!started) {
        ADD_FAILURE() << "cannot start the test program again: error " << ::GetLastError();
        return ~DWORD{0};
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = ~DWORD{0};
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

}  // namespace carving::test_support
