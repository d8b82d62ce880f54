// Saving a list on Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "carving/files/error.h"
#include "carving/files/windows/windows_text.h"
#include "carving/lists/list_file_writer.h"
#include "list_file_test_support.h"
#include "rendered_list.h"
#include "test_files.h"

namespace carving {
namespace {

using test_support::error_message_of;
using test_support::list_of;
using test_support::ScratchDirectory;
using test_text::render_list_rtf;

// A rename cannot replace a file on Windows; the save still replaces the
// old list in one step and leaves no other file.
TEST(WindowsLists, ASaveReplacesTheOldListAndLeavesNothingElse) {
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    test_files::write_file(path, "an older list\r\n");
    write_list_file(path, list_of({"0", "12"}));
    EXPECT_EQ(test_files::read_file(path), render_list_rtf(list_of({"0", "12"})));
    write_list_file(to_utf8(scratch.root().wstring() + L"\\Список.rtf"), list_of({"4"}));
    EXPECT_EQ(test_files::read_file(scratch.root() / L"Список.rtf"),
              render_list_rtf(list_of({"4"})));
    EXPECT_EQ(scratch.names().size(), 2u);
}

// Another program holds the list open and lets nobody delete it: the save
// fails naming the list, which stays whole, and leaves no temporary file.
TEST(WindowsLists, AListAnotherProgramHoldsOpenStaysWhole) {
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    test_files::write_file(path, "an older list\r\n");
    HANDLE held = ::CreateFileW(to_utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string message = error_message_of([&] {
        write_list_file(path, list_of({"0", "12"}));
    });
    ::CloseHandle(held);
    EXPECT_EQ(message.rfind("Cannot save '" + path + "': ", 0), 0u) << message;
    EXPECT_GT(message.size(), ("Cannot save '" + path + "': ").size());
    EXPECT_EQ(test_files::read_file(path), "an older list\r\n");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"});
}

// A device name is no list, with an extension or without: the save is
// refused before a byte goes anywhere.
TEST(WindowsLists, ADeviceNameIsNoListToReplace) {
    ScratchDirectory scratch;
    for (const char* name : {"CON", "nul.rtf", "COM1.rtf", "lpt1", "AUX.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch.path(name);
        EXPECT_EQ(error_message_of([&] {
                      write_list_file(path, list_of({"0", "12"}));
                  }),
                  "Cannot save '" + path + "': it is a character device, not a regular file");
    }
    EXPECT_TRUE(scratch.names().empty());
}

}  // namespace
}  // namespace carving
