// What Windows does differently with files: UTF-16 and long paths, 64-bit
// offsets, bytes untouched by text mode, identity, sharing, device names,
// and reparse points.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "carving/files/windows/windows_paths.h"
#include "carving/files/windows/windows_text.h"
#include "carving/pieces/piece_cut.h"
#include "carving/pieces/piece_range.h"
#include "core_files.h"
#include "list_file_test_support.h"
#include "test_files.h"

namespace carving {
namespace {

using test_support::created_file;
using test_support::error_message_of;
using test_support::read_all;
using test_support::ScratchDirectory;
using test_support::write_all;

// Cuts the first two bytes of a data file into a piece at exactly `path`.
void cut_piece_at(const std::string& path) {
    ScratchDirectory data_folder;
    test_files::write_file(data_folder.path("data.bin"), "ok");
    cut_piece(open_data_file(data_folder.path("data.bin")), PieceRange{0, 2, ""},
              {.prefix = path, .extension = ""});
}

TEST(WindowsFiles, CyrillicAndLongPathsOpenThroughTheWideCalls) {
    ScratchDirectory scratch;
    std::wstring folder = scratch.root().wstring() + L"\\Папка";
    for (int k = 0; folder.size() < 300; ++k) {
        folder += L"\\вложенная-папка-" + std::to_wstring(k);
    }
    ASSERT_TRUE(
        ::CreateDirectoryW((L"\\\\?\\" + scratch.root().wstring() + L"\\Папка").c_str(), nullptr));
    for (std::size_t at = folder.find(L'\\', scratch.root().wstring().size() + 8);
         at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
        ::CreateDirectoryW((L"\\\\?\\" + folder.substr(0, at)).c_str(), nullptr);
    }
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
    const std::string path = to_utf8(folder + L"\\данные.bin");
    ASSERT_GT(path.size(), 260u);
    write_all(created_file(path), "RIFF\r\nWAVE");
    const FileDescriptor data =
        FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
    EXPECT_EQ(read_all(data), "RIFF\r\nWAVE");
}

TEST(WindowsFiles, BytesGoInAndOutAsTheyAre) {
    ScratchDirectory scratch;
    const std::string path = scratch.path("bytes.bin");
    const std::string bytes(
        "a\r\nb\nc\x1a"
        "d\r\x00\xff",
        11);
    write_all(created_file(path), bytes);
    EXPECT_EQ(test_files::read_file(path), bytes);
    EXPECT_EQ(read_all(FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files)),
              bytes);
}

TEST(WindowsFiles, OffsetsPastFourGibibytes) {
    ScratchDirectory scratch;
    const std::string path = scratch.path("big.bin");
    constexpr std::uint64_t kFar = (std::uint64_t{5} << 30) + 7;
    {
        const FileDescriptor file = created_file(path);
        HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.get()));
        DWORD returned = 0;
        ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(kFar);
        ASSERT_TRUE(::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN));
        write_all(file, "WAVE");
    }
    const FileDescriptor data =
        FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
    EXPECT_EQ(data.size(), kFar + 4);
    std::array<std::byte, 8> got{};
    ASSERT_EQ(data.read_some_at(kFar - 2, got), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data()), 6),
              std::string("\0\0WAVE", 6));
    EXPECT_EQ(data.read_some_at(kFar + 4, got), 0u);
}

TEST(WindowsFiles, OneFileHasOneIdentityHoweverSpelled) {
    ScratchDirectory scratch;
    test_files::write_file(scratch.path("data.bin"), "x");
    test_files::write_file(scratch.path("other.bin"), "x");
    std::string slashes = scratch.path("data.bin");
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    const auto identity = [](const std::string& path) {
        return FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files).identity();
    };
    const FileIdentity data = identity(scratch.path("data.bin"));
    EXPECT_NE(data.inode, 0u);
    EXPECT_EQ(identity(slashes), data);
    EXPECT_EQ(identity(scratch.path("DATA.BIN")), data);
    EXPECT_EQ(identity(scratch.path("sub\\..\\data.bin")), data);
    EXPECT_NE(identity(scratch.path("other.bin")), data);
}

// Others may still read, write, rename and delete the data file while it is
// being read.
TEST(WindowsFiles, TheDataFileStaysOpenToOthers) {
    ScratchDirectory scratch;
    const std::string path = scratch.path("data.bin");
    test_files::write_file(path, "RIFF....WAVE");
    const FileDescriptor data =
        FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
    const std::wstring wide = to_utf16(path);
    HANDLE other = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ::CloseHandle(other);
    const std::wstring moved = to_utf16(scratch.path("moved.bin"));
    EXPECT_TRUE(::MoveFileExW(wide.c_str(), moved.c_str(), 0));
    EXPECT_TRUE(::DeleteFileW(moved.c_str()));
    std::array<std::byte, 4> got{};
    EXPECT_EQ(data.read_some(got), 4u);
}

TEST(WindowsFiles, DeviceNamesAndFoldersAtAPiecePathAreRefused) {
    ScratchDirectory scratch;
    for (const char* name : {"CON", "nul", "NUL.txt", "com1.wav", "LPT1", "Aux .bin", "conout$"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch.path(name);
        EXPECT_EQ(error_message_of([&] { cut_piece_at(path); }),
                  "Cannot create '" + path + "': it is a character device, not a regular file");
        EXPECT_EQ(error_message_of([&] {
                      FileDescriptor::open_for_reading(
                          path, AcceptedFiles::regular_files_and_block_devices);
                  }),
                  "Cannot open '" + path +
                      "': it is a character device, not a regular file or a block device");
    }
    EXPECT_TRUE(scratch.names().empty());
    const std::string folder = scratch.path("folder");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(error_message_of([&] { cut_piece_at(folder); }),
              "Cannot create '" + folder + "': it is a directory, not a regular file");
    // Names that only look like devices are files.
    for (const char* name : {"CONSOLE", "com10.wav", "nul_", "LPT"}) {
        cut_piece_at(scratch.path(name));
    }
    EXPECT_EQ(scratch.names().size(), 5u);
}

TEST(WindowsFiles, DisksAndDevicesAreToldApartBySpelling) {
    for (const wchar_t* disk :
         {L"\\\\.\\PhysicalDrive0", L"\\\\.\\physicaldrive12", L"\\\\.\\C:", L"//./d:"}) {
        EXPECT_EQ(path_kind(disk), PathKind::disk) << to_utf8(disk);
    }
    for (const wchar_t* device : {L"C:\\x\\CON", L"prn.txt", L"D:AUX", L"\\\\.\\COM3",
                                  L"\\\\.\\PhysicalDrive", L"\\\\.\\CC:"}) {
        EXPECT_EQ(path_kind(device), PathKind::device) << to_utf8(device);
    }
    for (const wchar_t* file : {L"C:\\CONSOLE.txt", L"CON\\x.bin", L"C:\\com0x", L"\\\\?\\C:\\a"}) {
        EXPECT_EQ(path_kind(file), PathKind::file) << to_utf8(file);
    }
}

// A symbolic link or a junction at a piece path is refused as a symbolic
// link is on Linux: the piece would land wherever it points.
TEST(WindowsFiles, AReparsePointAtAPiecePathIsRefused) {
    ScratchDirectory scratch;
    const std::string target = scratch.path("target.bin");
    const std::string link = scratch.path("link.bin");
    test_files::write_file(target, "kept");
    // Wine reports success and makes nothing.
    if (!::CreateSymbolicLinkW(to_utf16(link).c_str(), to_utf16(target).c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        (::GetFileAttributesW(to_utf16(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
        ::GetFileAttributesW(to_utf16(link).c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "this system makes no symbolic links here (wine makes none)";
    }
    EXPECT_EQ(error_message_of([&] { cut_piece_at(link); }),
              "Cannot create '" + link + "': it is a symbolic link, not a regular file");
    EXPECT_EQ(test_files::read_file(target), "kept");
}

}  // namespace
}  // namespace carving
