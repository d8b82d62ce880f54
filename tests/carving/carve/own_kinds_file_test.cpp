/*
 * Checks read_kinds_file, which turns a rules file of one kind a line into CarveKind values or
 * throws an Error naming the file. The fixture writes the given text to kinds.txt in a scratch
 * directory, and refusal returns the message of the Error that reading it throws. The tests cover
 * comments and blank lines being left out, the line number given for the first kind that cannot be
 * read, files with no kind or too many bytes, a missing path and a FIFO.
 */
#include "carving/carve/own_kinds_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "carving/files/error.h"
#include "scratch_directory.h"
#include "test_files.h"
#include "windows_skips.h"

namespace carving {
namespace {

class KindsFile : public ::testing::Test {
  protected:
    // The message of the Error reading `text` as a rules file gives.
    std::string refusal(const std::string& text) {
        test_files::write_file(path, text);
        return refusal_of(path);
    }

    // Static and taking a path, so the tests can also read paths that were never written, such as
    // a missing file or a FIFO.
    static std::string refusal_of(const std::string& file) {
        try {
            read_kinds_file(file);
        } catch (const Error& failure) {
            return failure.what();
        }
        // Reached only when reading succeeded; this text matches no expected message, so a file
        // that is wrongly accepted fails the comparison.
        return "no error";
    }

    test_files::ScratchDirectory scratch;
    // Initialized after scratch, which is declared first, so the scratch directory exists when its
    // path is taken.
    const std::string path = scratch.path("kinds.txt");
};

TEST_F(KindsFile, ReadsOneKindALineLeavingOutCommentsAndBlankLines) {
    test_files::write_file(path,
                           "# kinds of one's own\n"
                           "\n"
                           "heading=SQLite format 3,ext=.db,end=field:16:2:be*field:28:4:be\r\n"
                           "  \t# indented comment\n"
                           "   png   \n"
                           "\t \r\n"
                           "hex=FFD8FF??,ext=.jpg,name=#jpeg,end=through:FFD9");
    const std::vector<CarveKind> kinds = read_kinds_file(path);
    // Seven lines give three kinds: the comment, the empty line, the indented comment and the line
    // of only a tab, a space and \r are all left out.
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_EQ(kinds[0].extension, ".db");
    EXPECT_EQ(kinds[0].headings.front().size(), 15u);
    // The spaces around png are trimmed, leaving the name of a built-in kind.
    EXPECT_TRUE(kinds[1].built_in);
    EXPECT_EQ(kinds[1].name, "png");
    // A '#' inside a kind is the kind's, not a comment.
    EXPECT_EQ(kinds[2].name, "#jpeg");
}

// The first line that is no kind ends the reading, named by its number
// among all lines, comments and blank ones included.
TEST_F(KindsFile, NamesTheFileAndTheLineOfAKindItCannotRead) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"png\nmp9\n", "line 2: The kind 'mp9': 'mp9' is no key=value field"},
        {"# one\n\nheading=WAVE\r\nheading=WAVE,end=last:GG\n",
         "line 4: The kind 'heading=WAVE,end=last:GG': last:HEX needs 1 to 64 bytes"},
        {"heading=TOO LONG A HEADING\n",
         "line 1: The kind 'heading=TOO LONG A HEADING': the "
         "heading 'TOO LONG A HEADING' is not 1 to 16"},
        {"hex=00\n\n\n  ext=.x", "line 4: The kind 'ext=.x': it names no heading"},
    };
    for (const auto& c : cases) {
        const std::string message = refusal(c.text);
        // rfind at 0 tests that the message begins with the file's name and the expected text;
        // anything after that is not compared.
        EXPECT_EQ(message.rfind("The rules file '" + path + "', " + c.message, 0), 0u) << message;
    }
}

TEST_F(KindsFile, RefusesWhatIsNoRulesFile) {
    EXPECT_EQ(refusal("# nothing but a comment\n\n"),
              "The rules file '" + path + "' holds no kind");
    EXPECT_EQ(refusal(""), "The rules file '" + path + "' holds no kind");
    // Larger than a rules file may be, however it goes on.
    EXPECT_EQ(refusal("png\n" + std::string(kMostKindsFileBytes, '#')),
              "The rules file '" + path +
                  "' holds more than 1048576 bytes; a rules file is one "
                  "kind a line");
    EXPECT_NE(refusal_of(scratch.path("missing.txt")).find("missing.txt"), std::string::npos);
    EXPECT_NE(refusal_of(scratch.path("")).find("regular file"), std::string::npos);
}

TEST_F(KindsFile, RefusesAFifoWithoutWaitingForAWriter) {
    SKIP_ON_WINDOWS("FIFOs");
#ifndef _WIN32
    const std::string fifo = scratch.path("kinds.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(refusal_of(fifo).find("regular file"), std::string::npos) << refusal_of(fifo);
#endif
}

}  // namespace
}  // namespace carving
