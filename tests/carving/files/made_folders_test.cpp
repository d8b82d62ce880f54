/*
 * Checks open_making_folders, which makes each missing folder of a path and gives the last one
 * opened, into which put_file_in puts a file the way a piece is put. Table rows compare the names
 * at the top of the scratch directory afterwards, and a second call on the same path must make
 * nothing more. Other cases put a regular file, a dangling link or a FIFO where a folder should
 * be, follow a link to a folder that is there, swap in a link after a mkdir through
 * FaultySystemCalls, and make mkdir fail; each refusal names the path part and leaves nothing
 * made.
 */
#include "carving/files/made_folders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "carving/files/system_calls.h"
#include "faulty_system_calls.h"
#include "list_file_test_support.h"
#include "special_files.h"
#include "test_files.h"
#include "windows_skips.h"

namespace carving {
namespace {

namespace fs = std::filesystem;

using test_support::error_message_of;
using test_support::make_special_file;
using test_support::ScratchDirectory;
using test_support::SpecialFile;

// Puts a file named `name` in the folder `folder` opened, as a piece is put.
void put_file_in(const FileDescriptor& folder, const char* name) {
    // O_EXCL fails if x is there already, so a second put into the same folder would fail the
    // assertion.
    const int fd = system_calls().openat(folder.get(), name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0) << name;
    FileDescriptor(fd, name).close();
}

// there is made first with create_directories; inside lists only the names directly in the scratch
// directory, so Nested shows just out.
struct MadeCase {
    const char* name;
    const char* there;                // a folder made first, or ""
    const char* folder;               // inside the scratch directory
    const char* file;                 // where put_file_in puts "x"
    std::vector<std::string> inside;  // the names in the scratch directory after
    friend void PrintTo(const MadeCase& c, std::ostream* out) { *out << c.name; }
};

class MadeFolders : public ::testing::TestWithParam<MadeCase> {};

TEST_P(MadeFolders, MakesTheFoldersThePathNamesAndNothingElse) {
    const MadeCase& c = GetParam();
    ScratchDirectory scratch;
    // An empty there names no folder to make first.
    if (*c.there != '\0') {
        fs::create_directories(scratch.path(c.there));
    }
    const FileDescriptor folder = open_making_folders(scratch.path(c.folder));
    put_file_in(folder, "x");
    EXPECT_TRUE(fs::is_regular_file(scratch.path(c.file)));
    EXPECT_EQ(scratch.names(), c.inside);
    // Made once, the folders are there for the next call.
    EXPECT_NO_THROW(open_making_folders(scratch.path(c.folder)));
    EXPECT_EQ(scratch.names(), c.inside);
}

// Windows reads ".." off the path's text: a/../b is b, and a is never made.
#ifdef _WIN32
const std::vector<std::string> kMadeForBackUpAndAcross = {"b"};
#else
// Elsewhere, a is made before .. leads back out of it to b.
const std::vector<std::string> kMadeForBackUpAndAcross = {"a", "b"};
#endif

INSTANTIATE_TEST_SUITE_P(
    Paths, MadeFolders,
    ::testing::Values(
        MadeCase{"OneFolder", "", "out", "out/x", {"out"}},
        MadeCase{"Nested", "", "out/sub/deeper", "out/sub/deeper/x", {"out"}},
        MadeCase{"SeparatorsDoubledAndAtTheEnd", "", "out//sub/", "out/sub/x", {"out"}},
        MadeCase{"InsideOneThatIsThere", "there", "there/new", "there/new/x", {"there"}},
        MadeCase{"ThereAlready", "there/sub", "there/sub", "there/sub/x", {"there"}},
        MadeCase{"DotsOfThePath", "", "a/./b/../c", "a/c/x", {"a"}},
        MadeCase{"BackUpAndAcross", "", "a/../b", "b/x", kMadeForBackUpAndAcross}),
    [](const auto& row) { return std::string(row.param.name); });

struct InTheWayCase {
    const char* name;
    std::optional<SpecialFile> kind;  // what stands at "thing"; none: a regular file
    const char* folder;
    const char* what;  // the message's words for it
    friend void PrintTo(const InTheWayCase& c, std::ostream* out) { *out << c.name; }
};

class SomethingInTheWay : public ::testing::TestWithParam<InTheWayCase> {};

TEST_P(SomethingInTheWay, IsRefusedAndNothingIsMade) {
    const InTheWayCase& c = GetParam();
    ScratchDirectory scratch;
    if (!c.kind) {
        test_files::write_file(scratch.path("thing"), "kept");
    } else if (!make_special_file(*c.kind, scratch.path("thing"), scratch.path("nowhere"))) {
        GTEST_SKIP() << "cannot make " << c.what << " here (Windows makes no FIFO, wine no link)";
    }
    // The message names thing, the first part of the path that is not a folder, even when sub and
    // deeper follow it.
    EXPECT_EQ(error_message_of([&] { open_making_folders(scratch.path(c.folder)); }),
              "Cannot create the folder '" + scratch.path("thing") + "': it is " + c.what +
                  ", not a directory");
    // Only thing remains: no folder was made before or after it.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"thing"});
}

INSTANTIATE_TEST_SUITE_P(
    Things, SomethingInTheWay,
    ::testing::Values(InTheWayCase{"AFileAtTheEnd", std::nullopt, "thing", "a regular file"},
                      InTheWayCase{"AFileOnTheWay", std::nullopt, "thing/sub/deeper",
                                   "a regular file"},
                      InTheWayCase{"ALinkToNothing", SpecialFile::dangling_symlink, "thing/sub",
                                   "a symbolic link"},
                      InTheWayCase{"AFifo", SpecialFile::fifo, "thing/sub", "a FIFO"}),
    [](const auto& row) { return std::string(row.param.name); });

// A link to a folder is the user's own path: followed, as every open follows it.
TEST(MadeFolders, ALinkToAFolderThatIsThereIsFollowed) {
    ScratchDirectory scratch;
    fs::create_directory(scratch.path("real"));
    if (!make_special_file(SpecialFile::symlink_to_file, scratch.path("link"), "real")) {
        GTEST_SKIP() << "this system makes no symbolic links here (wine makes none)";
    }
    // Made through link, the new folder lands inside real.
    put_file_in(open_making_folders(scratch.path("link/new")), "x");
    EXPECT_TRUE(fs::is_regular_file(scratch.path("real/new/x")));
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"link", "real"}));
}

// Someone puts a link where a folder was just made, before it is opened:
// nothing goes where the link points.
TEST(MadeFolders, ALinkSwappedInForAFolderJustMadeIsRefused) {
    SKIP_ON_WINDOWS("symbolic links that wine makes");
    ScratchDirectory scratch;
    fs::create_directory(scratch.path("elsewhere"));
    test_support::FaultySystemCalls calls;
    // Runs after each mkdir; once out is made, it is replaced by a link to elsewhere before
    // open_making_folders opens it.
    calls.after_mkdir = [&](const char* name) {
        if (std::string(name) == "out") {
            fs::remove(scratch.path("out"));
            fs::create_directory_symlink(scratch.path("elsewhere"), scratch.path("out"));
        }
    };
    const ReplacedSystemCalls replaced(calls);
    EXPECT_EQ(error_message_of([&] { open_making_folders(scratch.path("out/sub")); }),
              "Cannot create the folder '" + scratch.path("out") +
                  "': it is a symbolic link, not a directory");
    // sub was never made inside elsewhere.
    EXPECT_TRUE(fs::is_empty(scratch.path("elsewhere")));
}

TEST(MadeFolders, AFolderThatCannotBeMadeSaysWhy) {
    ScratchDirectory scratch;
    fs::create_directory(scratch.path("out"));
    test_support::FaultySystemCalls calls;
    // Every mkdir fails with no space left; out is there already, so out/sub is the first folder
    // to make and the one the message names.
    calls.mkdir_failure = ENOSPC;
    const ReplacedSystemCalls replaced(calls);
    EXPECT_EQ(
        error_message_of([&] { open_making_folders(scratch.path("out/sub/deeper")); }),
        "Cannot create the folder '" + scratch.path("out/sub") + "': No space left on device");
    // Nothing was made inside out.
    EXPECT_TRUE(fs::is_empty(scratch.path("out")));
}

}  // namespace
}  // namespace carving
