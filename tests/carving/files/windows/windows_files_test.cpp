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
#include "carving/lists/list_file_writer.h"
#include "carving/pieces/piece_cut.h"
#include "carving/pieces/piece_range.h"
#include "core_files.h"
#include "list_file_test_support.h"
#include "test_files.h"

namespace carving {
namespace {

using test_support::created_file;
using test_support::error_message_of;
using test_support::list_of;
using test_support::read_all;
using test_support::ScratchDirectory;
using test_support::write_all;

// Cuts the first two bytes of a data file into a piece at exactly `path`.
void cut_piece_at(const std::string& path) {
    // The data file lives in a scratch folder of its own, so the folder holding `path` gains only
    // the piece, and callers can count the names there.
    ScratchDirectory data_folder;
    test_files::write_file(data_folder.path("data.bin"), "ok");
    // The range 0..2 takes both bytes "ok", and the empty extension leaves the piece named exactly
    // as the prefix.
    cut_piece(open_data_file(data_folder.path("data.bin")), PieceRange{0, 2, ""},
              {.prefix = path, .extension = ""});
}

TEST(WindowsFiles, CyrillicAndLongPathsOpenThroughTheWideCalls) {
    ScratchDirectory scratch;
    // Numbered Cyrillic levels are added until the path is at least 300 wide characters, past the
    // classic 260-character limit.
    std::wstring folder = scratch.root().wstring() + L"\\Папка";
    for (int k = 0; folder.size() < 300; ++k) {
        folder += L"\\вложенная-папка-" + std::to_wstring(k);
    }
    ASSERT_TRUE(
        ::CreateDirectoryW((L"\\\\?\\" + scratch.root().wstring() + L"\\Папка").c_str(), nullptr));
    // Starting 8 characters past the root skips "\Папка\" and finds the backslash ending each
    // nested level in turn; the deepest level has no backslash after it and is made, with a check,
    // below.
    for (std::size_t at = folder.find(L'\\', scratch.root().wstring().size() + 8);
         at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
        ::CreateDirectoryW((L"\\\\?\\" + folder.substr(0, at)).c_str(), nullptr);
    }
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
    // Checked past 260 bytes of UTF-8, so opening it can only work through the wide long-path
    // calls.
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
    // The explicit length of 11 keeps the embedded NUL and the final 0xff byte. The literal is
    // split after \x1a so that "d" is not read as another hex digit. CR LF, a lone LF, a lone CR
    // and 0x1a are the bytes that text mode would change or treat as end of file.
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
    // 5 GiB + 7 = 5368709127, beyond what a 32-bit offset can hold.
    constexpr std::uint64_t kFar = (std::uint64_t{5} << 30) + 7;
    {
        const FileDescriptor file = created_file(path);
        HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.get()));
        DWORD returned = 0;
        ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(kFar);
        // Seeking past the end and then writing extends the file, and the gap reads as zero bytes.
        ASSERT_TRUE(::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN));
        write_all(file, "WAVE");
    }
    const FileDescriptor data =
        FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
    // The size is 5368709127 + 4 = 5368709131.
    EXPECT_EQ(data.size(), kFar + 4);
    std::array<std::byte, 8> got{};
    // Eight bytes asked for from kFar - 2 yield two zero bytes of the gap and the four written
    // bytes, 6 in all, because the file ends at kFar + 4.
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
    // A zero inode would let every path compare equal, so the identity must be filled in.
    EXPECT_NE(data.inode, 0u);
    EXPECT_EQ(identity(slashes), data);
    // The name differs only in case, and the next spelling passes through a "sub" folder that is
    // never made and then back out with "..".
    EXPECT_EQ(identity(scratch.path("DATA.BIN")), data);
    EXPECT_EQ(identity(scratch.path("sub\\..\\data.bin")), data);
    // The other file has the same content, so an identity taken from content alone would fail
    // here.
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
    // Opening for read and write while data is open shows that the reader's handle shares reading
    // and writing.
    HANDLE other = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ::CloseHandle(other);
    const std::wstring moved = to_utf16(scratch.path("moved.bin"));
    // Renaming and deleting a file that is still open succeed only if every open handle shares
    // deletion.
    EXPECT_TRUE(::MoveFileExW(wide.c_str(), moved.c_str(), 0));
    EXPECT_TRUE(::DeleteFileW(moved.c_str()));
    std::array<std::byte, 4> got{};
    // The handle opened first still reads the first four bytes after the file has been moved and
    // deleted.
    EXPECT_EQ(data.read_some(got), 4u);
}

TEST(WindowsFiles, DeviceNamesAndFoldersAtAPiecePathAreRefused) {
    ScratchDirectory scratch;
    // Devices spelled in any case, with an extension, with a space before the extension, and the
    // console's output name.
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
    // No refused name leaves any entry behind.
    EXPECT_TRUE(scratch.names().empty());
    const std::string folder = scratch.path("folder");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(error_message_of([&] { cut_piece_at(folder); }),
              "Cannot create '" + folder + "': it is a directory, not a regular file");
    // Names that only look like devices are files.
    for (const char* name : {"CONSOLE", "com10.wav", "nul_", "LPT"}) {
        cut_piece_at(scratch.path(name));
    }
    // Five is the folder plus the four pieces that were cut.
    EXPECT_EQ(scratch.names().size(), 5u);
}

// Names only the \\?\ form makes, which Explorer and most programs then
// can neither open nor delete, and a stream inside another file: refused for
// a piece, a list and a folder of the prefix, and nothing is left behind.
TEST(WindowsFiles, NamesWindowsCannotHoldAreRefused) {
    const std::string dot = "Windows cannot hold a name ending in a dot or a space";
    const std::string stream = "Windows takes a name holding ':' for a stream inside another file";
    // Each reason is bound by reference to a string that lives through the whole loop.
    const std::pair<const char*, const std::string&> cases[] = {
        {".wav.", dot}, {".wav ", dot}, {".wav. .", dot}, {".wav:ads", stream}};
    ScratchDirectory scratch;
    for (const auto& [extension, reason] : cases) {
        SCOPED_TRACE(extension);
        // The extension is appended to the base name, e.g. "3001.wav." or "3001.wav:ads".
        const std::string piece = scratch.path("3001") + extension;
        EXPECT_EQ(error_message_of([&] { cut_piece_at(piece); }),
                  "Cannot create '" + piece + "': " + reason);
        // A list refused as its temporary file is made says "create", as it is made says "save".
        const std::string list = scratch.path("list") + extension;
        const std::string list_message = error_message_of([&] {
            write_list_file(list, list_of({"0", "12"}));
        });
        // Only the start and the end are fixed, because the verb depends on the step at which the
        // list is refused.
        EXPECT_EQ(list_message.rfind("Cannot ", 0), 0u);
        EXPECT_TRUE(list_message.ends_with(" '" + list + "': " + reason)) << list_message;
        // The bad name is used here as a folder of the prefix that the cut has to make, so folder
        // creation must refuse it too.
        const std::string in_folder = scratch.path("out") + extension + "\\3001.wav";
        EXPECT_EQ(error_message_of([&] {
                      ScratchDirectory data_folder;
                      test_files::write_file(data_folder.path("data.bin"), "ok");
                      cut_piece(open_data_file(data_folder.path("data.bin")), PieceRange{0, 2, ""},
                                {.prefix = in_folder, .extension = "", .makes_folders = true});
                  }).rfind("Cannot ", 0),
                  0u);
    }
    // Nothing at all is left, whether pieces, folders or temporary list files.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{});
    // Dots and spaces inside a name, and the drive's colon, are as Windows takes them.
    cut_piece_at(scratch.path("a. b.wav"));
    // Only the piece with the accepted name is present.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"a. b.wav"});
}

// The long form is the long form with either separator, over a short path
// and over one past 260 characters.
TEST(WindowsFiles, TheLongFormTakesEitherSeparator) {
    ScratchDirectory scratch;
    std::string deep = scratch.root().string();
    while (deep.size() < 300) {
        deep += "\\папка";
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + to_utf16(deep)).c_str(), nullptr));
    }
    for (const std::string& folder : {scratch.root().string(), deep}) {
        // The long form is built with backslashes and then every one is turned to '/', giving
        // "//?/" followed by the folder.
        std::string slashes = "\\\\?\\" + folder + "\\x.wav";
        std::replace(slashes.begin(), slashes.end(), '\\', '/');
        std::string mixed = slashes;
        // Restoring positions 0 and 3 gives the prefix "\/?\" with forward slashes after it, a mix
        // of both separators.
        mixed[0] = '\\';
        mixed[3] = '\\';
        for (const std::string& path : {slashes, mixed}) {
            SCOPED_TRACE(path);
            cut_piece_at(path);
            // Reading through the plain backslashed path shows the piece landed where both
            // spellings point.
            EXPECT_EQ(read_all(FileDescriptor::open_for_reading(folder + "\\x.wav",
                                                                AcceptedFiles::regular_files)),
                      "ok");
            // Removed so that the next spelling makes its piece anew and is checked on its own.
            ASSERT_TRUE(::DeleteFileW((L"\\\\?\\" + to_utf16(folder + "\\x.wav")).c_str()));
        }
    }
}

// What a refused device or disk says is what is wrong with it, not the
// C runtime's guess.
TEST(WindowsFiles, ARefusedDeviceOrDiskSaysWhatIsWrong) {
    for (const char* device : {"NUL", "C:\\x\\com1.txt", "\\\\.\\COM3"}) {
        EXPECT_EQ(error_message_of([&] { open_data_file(device); }),
                  "Cannot open '" + std::string(device) +
                      "': it is a character device, not a regular file or a block device");
    }
    // A physical drive and a volume; both must fail here, and each message must name the disk and
    // not give that runtime text.
    for (const char* disk : {"\\\\.\\PhysicalDrive0", "\\\\.\\C:"}) {
        const std::string message = error_message_of([&] { open_data_file(disk); });
        EXPECT_EQ(message.rfind("Cannot open '" + std::string(disk) + "': ", 0), 0u) << message;
        EXPECT_EQ(message.find("Too many open files"), std::string::npos) << message;
    }
}

TEST(WindowsFiles, DisksAndDevicesAreToldApartBySpelling) {
    // Disks: PhysicalDrive with a number in either case, a drive-letter volume, and the same
    // spelled with forward slashes.
    for (const wchar_t* disk :
         {L"\\\\.\\PhysicalDrive0", L"\\\\.\\physicaldrive12", L"\\\\.\\C:", L"//./d:"}) {
        EXPECT_EQ(path_kind(disk), PathKind::disk) << to_utf8(disk);
    }
    // Devices: a reserved name as the last part, with an extension, after a drive-relative "D:", a
    // port through \\.\, PhysicalDrive with no number, and a two-letter volume.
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
        // Reached when the link call fails, when it leaves no reparse point, or when the
        // attributes cannot be read. INVALID_FILE_ATTRIBUTES has every bit set, so it would pass
        // the reparse-point test and needs its own check.
        GTEST_SKIP() << "this system makes no symbolic links here (wine makes none)";
    }
    EXPECT_EQ(error_message_of([&] { cut_piece_at(link); }),
              "Cannot create '" + link + "': it is a symbolic link, not a regular file");
    // The target is unchanged, so nothing was written through the link.
    EXPECT_EQ(test_files::read_file(target), "kept");
}

}  // namespace
}  // namespace carving
