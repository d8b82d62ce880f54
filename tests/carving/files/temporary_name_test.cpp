/*
 * Checks how TemporaryName shortens a long target name when it makes a file under a temporary name
 * and then renames that file to the target. An overriding openat records each name that a file is
 * created under. Each case then requires a single created name that is valid UTF-8 and that starts
 * with a dot, the expected count of the target's bytes and another dot. Once the rename is done,
 * the folder must hold only the target.
 */
#include "carving/files/temporary_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "carving/files/made_folders.h"
#include "carving/text/utf8.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "test_files.h"

namespace carving {
namespace {

namespace fs = std::filesystem;
using test_files::ScratchDirectory;

// The calls of the system, recording the names files are created under.
class CreatedNames : public test_support::FaultySystemCalls {
  public:
    std::vector<std::string> names;

    // Only calls that create are recorded, so opening existing files or folders does not add to
    // the one name expected.
    int openat(int directory, const char* path, int flags, mode_t mode) override {
        if ((flags & O_CREAT) != 0) {
            names.emplace_back(path);
        }
        return FaultySystemCalls::openat(directory, path, flags, mode);
    }
};

bool valid_utf8(std::string_view text) {
    while (!text.empty()) {
        // A length of 0 marks a broken or cut sequence; any other length steps past exactly one
        // character.
        const std::size_t length = valid_utf8_sequence_length(text);
        if (length == 0) {
            return false;
        }
        text.remove_prefix(length);
    }
    return true;
}

std::string repeated(std::string_view text, int times) {
    std::string result;
    for (int k = 0; k < times; ++k) {
        result += text;
    }
    return result;
}

struct LongName {
    const char* name;
    std::string target;
    std::size_t kept;  // bytes of the target in the temporary name
    friend void PrintTo(const LongName& c, std::ostream* out) { *out << c.name; }
};

class TemporaryNameOfALongTarget : public ::testing::TestWithParam<LongName> {};

// A target's name is shortened in its temporary name, and never inside a
// character: Windows takes no broken UTF-8 name at all.
TEST_P(TemporaryNameOfALongTarget, IsCutBeforeACharacterTheLimitSplits) {
    const LongName& c = GetParam();
    ScratchDirectory scratch;
    const FileDescriptor folder = open_making_folders(scratch.root().string());
    CreatedNames calls;
    {
        const ReplacedSystemCalls replaced(calls);
        TemporaryName name(folder, c.target, c.target);
        const int fd = name.create_file();
        ASSERT_GE(fd, 0) << std::strerror(errno);
        FileDescriptor(fd, c.target).close();
        ASSERT_EQ(name.rename_to_target(), 0) << std::strerror(errno);
    }
    ASSERT_EQ(calls.names.size(), 1u);
    const std::string& taken = calls.names[0];
    EXPECT_TRUE(valid_utf8(taken));
    // kept + 2 covers the leading dot, the kept bytes of the target and the dot after them.
    EXPECT_EQ(taken.substr(0, c.kept + 2), "." + c.target.substr(0, c.kept) + ".");
    // The piece, under its whole name, is all the folder holds.
    EXPECT_NO_THROW(FileDescriptor::open_for_reading(scratch.root().string() + "/" + c.target,
                                                     AcceptedFiles::regular_files));
    // A single entry shows that no file under the temporary name is left beside the target.
    const fs::directory_iterator entries(scratch.root());
    EXPECT_EQ(std::distance(entries, fs::directory_iterator()), 1);
}

// In each row, kept is the longest run of whole characters within 200 bytes: 1 + 99 × 2 = 199 with
// the two-byte "я", 66 × 3 = 198 with "€", 1 + 49 × 4 = 197 with the four-byte sign, and 200 for
// the ASCII name and for 100 × "я", which ends right at 200.
INSTANTIATE_TEST_SUITE_P(
    Names, TemporaryNameOfALongTarget,
    ::testing::Values(LongName{"TwoByteLettersPastTheLimit", "b" + repeated("я", 110), 199},
                      LongName{"ThreeByteSignsPastTheLimit", repeated("€", 70), 198},
                      LongName{"FourByteSignsPastTheLimit", "a" + repeated("🎵", 50), 197},
                      LongName{"AsciiPastTheLimit", std::string(230, 'x') + ".wav", 200},
                      LongName{"EndingAtTheLimit", repeated("я", 100), 200}));

}  // namespace
}  // namespace carving
