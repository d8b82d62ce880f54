// Runs the built nareznik-cli as a person or a script would, and checks what
// it prints, what it leaves on disk and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "byte_fields.h"
#include "program_run.h"
#include "riff_files.h"
#include "scratch_directory.h"
#include "system_words.h"
#include "test_files.h"
#include "tsv_records.h"

namespace {

namespace fs = std::filesystem;

using test_files::Outcome;
using test_files::read_file;
using test_files::write_file;

using test_files::three_riffs;
using test_files::tsv_rows;

// The program under test: the one built beside these tests, or the one
// NAREZNIK_CLI_UNDER_TEST names (the Windows build, through wine).
const char* cli_program() {
    // An unset variable and one set to an empty string both fall back to NAREZNIK_CLI, the program
    // path fixed when the tests were built. Any other value is run as given.
    const char* named = std::getenv("NAREZNIK_CLI_UNDER_TEST");
    return named != nullptr && *named != '\0' ? named : NAREZNIK_CLI;
}

// True when that program is a Windows build (NAREZNIK_CLI_SYSTEM=windows).
bool windows_program() {
    // Only the exact lowercase text "windows" counts; unset or any other value means a Unix build.
    // Several tests add or skip cases on this answer, so a wrong setting makes them expect the
    // other platform's messages.
    const char* system = std::getenv("NAREZNIK_CLI_SYSTEM");
    return system != nullptr && std::string_view(system) == "windows";
}

// Each test gets a fresh scratch directory holding data.bin with three_riffs() in it, and builds
// every path it passes to the program under that directory. `scratch` must stay declared before
// `dir`, because `dir` is initialised from `scratch.root()` in declaration order.
class CliTest : public ::testing::Test {
  protected:
    // SetUp runs before every test body, so data.bin is always present. That is why the tests that
    // list the directory's names expect "data.bin" among them.
    void SetUp() override { write_file(dir / "data.bin", three_riffs()); }

    // Only joins the name to the scratch directory; nothing is checked for existence. prefix()
    // ends in "pieces-", so a piece starting at 10 becomes "pieces-10.wav" with the default
    // extension.
    std::string path(const char* name) const { return (dir / name).string(); }
    std::string prefix() const { return (dir / "pieces-").string(); }

    // Runs the program with its standard output and error in files, so that
    // neither can fill a pipe and stall it.
    Outcome run(std::vector<std::string> arguments) const {
        // Standard output goes to the scratch file "stdout", which run_to recognises as a file to
        // read back into Outcome::out.
        return run_to(path("stdout"), arguments);
    }

    // The same with standard output sent to `out` (which is read back when
    // it is a file of the scratch directory).
    Outcome run_to(const std::string& out, std::vector<std::string> arguments) const {
        // The last argument asks run_program to read the output back only when it went to the
        // scratch "stdout" file. A target such as /dev/full is written to but not read back.
        // Standard error always goes to the scratch "stderr" file.
        return test_files::run_program(cli_program(), std::move(arguments), out, path("stderr"),
                                       out == path("stdout"));
    }

    // Owns the temporary directory for one test; `dir` below caches its root.
    test_files::ScratchDirectory scratch;
    const fs::path dir = scratch.root();
};

// Default find output for data.bin: the three positions where each RIFF file starts, then the
// file's size as the last line. The size line is built from three_riffs() so it follows that data
// if it changes.
const std::string kFoundLines = "10\n46\n83\n" + std::to_string(three_riffs().size()) + "\n";

TEST_F(CliTest, FindPrintsEachPositionThenTheSize) {
    // With no options find prints each position on its own line and ends with the size; a success
    // writes nothing to standard error.
    const Outcome found = run({"find", path("data.bin")});
    EXPECT_EQ(found.exit_status, 0) << found.err;
    EXPECT_EQ(found.out, kFoundLines);
    EXPECT_EQ(found.err, "");
}

// Names in any script reach the files and come back in messages as typed.
TEST_F(CliTest, CyrillicNamesPassThroughUnchanged) {
    // The folder and file names are UTF-8 Cyrillic text. Both the argument bytes and the message
    // must come back byte for byte.
    fs::create_directory(dir / "Папка");
    write_file(dir / "Папка" / "данные.bin", three_riffs());
    const std::string folder = path("Папка");
    const Outcome found = run({"find", folder + "/данные.bin"});
    EXPECT_EQ(found.exit_status, 0) << found.err;
    EXPECT_EQ(found.out, kFoundLines);
    const Outcome cut =
        run({"one", folder + "/данные.bin", "10", "46", "--prefix", folder + "/кусок-"});
    EXPECT_EQ(cut.exit_status, 0) << cut.err;
    EXPECT_EQ(cut.out, folder + "/кусок-10.wav ok!\n");
    // The piece runs from 10 up to, not including, 46, so substr(10, 36) holds bytes 10 through
    // 45.
    EXPECT_EQ(read_file(dir / "Папка" / "кусок-10.wav"), three_riffs().substr(10, 36));
    const Outcome missing = run({"find", folder + "/нет.bin"});
    EXPECT_EQ(missing.exit_status, 1);
    // rfind with position 0 only matches at the start, so this is a starts-with check. The
    // system's reason after the colon is not compared here.
    EXPECT_EQ(missing.err.rfind("nareznik-cli: Cannot open '" + folder + "/нет.bin': ", 0), 0u)
        << missing.err;
}

// "$10" is read as hexadecimal 16, and only the first four characters, "fmt ", form the heading. A
// heading found at 22 (RIFF at 10 plus its 12-byte header) gives 22 + 16 = 38. The final size
// line, 121, takes no correction.
TEST_F(CliTest, FindWithHeadingAndCorrectionAndAnEmptyFile) {
    write_file(dir / "empty.bin", "");
    EXPECT_EQ(
        run({"find", path("data.bin"), "--heading", "fmt and more", "--correction", "$10"}).out,
        "38\n74\n111\n121\n");
    // An empty file gives no size line either, so the whole output is empty.
    EXPECT_EQ(run({"find", path("empty.bin")}).out,
              "");  // like the window: an empty file gives no line, not even its size
}

// The list file is what find writes with --list. Reading it back with list must reproduce find's
// standard output exactly, so the two commands must agree on the file's encoding and line endings.
TEST_F(CliTest, FindListThenListReadsTheSameLinesBack) {
    const Outcome found = run({"find", path("data.bin"), "--list", path("found.rtf")});
    ASSERT_EQ(found.exit_status, 0) << found.err;
    const Outcome listed = run({"list", path("found.rtf")});
    EXPECT_EQ(listed.exit_status, 0) << listed.err;
    EXPECT_EQ(listed.out, found.out);
}

TEST_F(CliTest, ListPrintsWindows1251LinesAsUtf8) {
    // The list holds CRLF line endings, two Windows-1251 bytes and a last line with no line end.
    // The output must have plain LF endings, UTF-8 text and a line end added after "20".
    write_file(dir / "list.txt", "10\r\n\xC0\xE1\r\n20");
    const Outcome listed = run({"list", path("list.txt")});
    EXPECT_EQ(listed.exit_status, 0) << listed.err;
    EXPECT_EQ(listed.out, "10\nАб\n20\n");
}

TEST_F(CliTest, AllCutsAlongTheListFoundBefore) {
    // find's list holds 10, 46, 83 and the size 121. all cuts from each line to the next, so three
    // pieces come out and the size line only ends the last one.
    ASSERT_EQ(run({"find", path("data.bin"), "--list", path("found.rtf")}).exit_status, 0);
    const Outcome cut =
        run({"all", path("data.bin"), "--list", path("found.rtf"), "--prefix", prefix()});
    EXPECT_EQ(cut.exit_status, 0) << cut.err;
    EXPECT_EQ(cut.out,
              prefix() + "10.wav ok!\n" + prefix() + "46.wav ok!\n" + prefix() + "83.wav ok!\n");
    const std::string data = three_riffs();
    EXPECT_EQ(read_file(prefix() + "10.wav"), data.substr(10, 36));
    EXPECT_EQ(read_file(prefix() + "46.wav"), data.substr(46, 37));
    // The last piece runs from 83 to the size line, 121, which is the end of the file.
    EXPECT_EQ(read_file(prefix() + "83.wav"), data.substr(83));
}

TEST_F(CliTest, AllStopsAtTheFirstFailingPieceKeepingEarlierOnes) {
    // The pieces would be 0–10, 10–zz and zz–30. The first is written, then "zz" fails to parse.
    // The run stops there with status 1, so no piece starting at 10 exists and 30 is never
    // reached.
    write_file(dir / "list.txt", "0\n10\nzz\n30\n");
    const Outcome cut = run({"all", path("data.bin"), "--list", path("list.txt"), "--prefix",
                             prefix(), "--ext", ".bin"});
    EXPECT_EQ(cut.exit_status, 1);
    EXPECT_EQ(cut.out, prefix() + "0.bin ok!\n");
    // "Adress 2" names the third line of the list ("zz"), so this count of list lines starts at
    // zero. "Adress" is spelled as the program prints it.
    EXPECT_EQ(cut.err, "nareznik-cli: Adress 2: 'zz' is not a valid integer value\n");
    EXPECT_TRUE(fs::exists(prefix() + "0.bin"));
    EXPECT_FALSE(fs::exists(prefix() + "10.bin"));
}

TEST_F(CliTest, OneCutsTheRangeNamedAsTyped) {
    // "$0A" is hexadecimal 10, but the piece is named by the text as typed. The file is therefore
    // "$0A.wav", and it holds bytes 10 to 19.
    const Outcome cut = run({"one", path("data.bin"), "$0A", "20", "--prefix", prefix()});
    EXPECT_EQ(cut.exit_status, 0) << cut.err;
    EXPECT_EQ(cut.out, prefix() + "$0A.wav ok!\n");
    EXPECT_EQ(read_file(prefix() + "$0A.wav"), three_riffs().substr(10, 10));
    EXPECT_EQ(cut.err, "");
}

TEST_F(CliTest, OneWarnsOfAPieceTheDataFileEndsFirst) {
    // The data file holds 121 bytes.
    struct Case {
        const char* start;
        const char* end;
        std::string warning;
    };
    // 100–500 runs past the 121-byte end and keeps 21 of 400 bytes. 200–210 starts past the end
    // and keeps 0 of 10. 121–121 is an empty piece exactly at the end, which gives no warning.
    // Every case still exits with 0 and reports the piece as written.
    for (const Case& c :
         {Case{"100", "500", std::string("'") + prefix() + "100.wav' holds 21 of its 400 bytes"},
          Case{"200", "210", std::string("'") + prefix() + "200.wav' holds 0 of its 10 bytes"},
          Case{"121", "121", ""}}) {
        SCOPED_TRACE(c.start);
        const Outcome cut = run({"one", path("data.bin"), c.start, c.end, "--prefix", prefix()});
        EXPECT_EQ(cut.exit_status, 0);
        EXPECT_EQ(cut.out, prefix() + c.start + ".wav ok!\n");
        EXPECT_EQ(cut.err, c.warning.empty() ? ""
                                             : "nareznik-cli: warning: " + c.warning +
                                                   ": the data file ended first\n");
    }
}

// The folders a prefix names are made, as other carvers make their output
// folder, and nothing else is.
TEST_F(CliTest, OneAllAndCarveMakeTheFoldersOfTheirPrefix) {
    // Each command gets a prefix whose folders do not exist yet: one folder for one, two nested
    // for all, and one for carve.
    write_file(dir / "list.txt", "10\n46\n");
    const struct {
        std::vector<std::string> arguments;
        const char* piece;
    } cases[] = {
        {{"one", path("data.bin"), "10", "46", "--prefix", path("one/")}, "one/10.wav"},
        {{"all", path("data.bin"), "--list", path("list.txt"), "--prefix", path("all/sub/x-")},
         "all/sub/x-10.wav"},
        {{"carve", path("data.bin"), "--prefix", path("carve/new/")}, "carve/new/10.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const Outcome cut = run(c.arguments);
        EXPECT_EQ(cut.exit_status, 0) << cut.err;
        // carve may print a line for each piece, so only the first line is compared. That line
        // must name the first piece, at 10.
        EXPECT_EQ(cut.out.substr(0, cut.out.find('\n') + 1), path(c.piece) + " ok!\n");
        EXPECT_TRUE(fs::is_regular_file(path(c.piece)));
    }
    // The nested folders must hold the right bytes, not just an empty file: the piece from 10 to
    // the list's next line, 46.
    EXPECT_EQ(read_file(path("all/sub/x-10.wav")), three_riffs().substr(10, 36));
    // Only the three new top-level folders were added, beside the fixture's own files.
    EXPECT_EQ(scratch.names(),
              (std::vector<std::string>{"all", "carve", "data.bin", "list.txt", "one"}));
}

// A file, or a link that leads nowhere, where the prefix names a folder.
TEST_F(CliTest, SomethingInThePrefixsWayThatIsNoFolderIsRefused) {
    // "file" is a regular file, so the prefix "file/x-" needs a folder where there is none.
    write_file(dir / "list.txt", "10\n46\n");
    write_file(dir / "file", "kept");
    std::vector<std::pair<std::string, std::string>> prefixes = {
        {path("file/x-"),
         "Cannot create the folder '" + path("file") + "': it is a regular file, not a directory"}};
    // The dangling link points at "nowhere", which does not exist. Making the folder must not
    // follow the link and create its target.
    if (!windows_program()) {  // wine sees no link that leads nowhere
        fs::create_symlink(dir / "nowhere", dir / "link");
        prefixes.emplace_back(path("link/sub/"), "Cannot create the folder '" + path("link") +
                                                     "': it is a symbolic link, not a directory");
    }
    for (const auto& [prefix, message] : prefixes) {
        // Each prefix is tried with each of the three commands that cut pieces. All of them must
        // refuse with status 1 and name the same blocking path.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"one", path("data.bin"), "10", "46"},
              std::vector<std::string>{"all", path("data.bin"), "--list", path("list.txt")},
              std::vector<std::string>{"carve", path("data.bin")}}) {
            SCOPED_TRACE(arguments[0] + " " + prefix);
            std::vector<std::string> with_prefix = arguments;
            // The prefix is appended after the command's other arguments, so option order is
            // exercised as well.
            with_prefix.insert(with_prefix.end(), {"--prefix", prefix});
            const Outcome refused = run(with_prefix);
            EXPECT_EQ(refused.exit_status, 1);
            EXPECT_NE(refused.err.find("nareznik-cli: " + message + "\n"), std::string::npos)
                << refused.err;
        }
    }
    // The blocking file keeps its content, and the link's target was never made.
    EXPECT_EQ(read_file(dir / "file"), "kept");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(CliTest, FailedCommandsReportOnStandardErrorAndLeaveNoFile) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // No file is created at this path, so every command given it fails to open it with the
    // system's own reason.
    const std::string missing = path("missing.bin");
    // A list of a single line yields no piece at all, since each piece needs a start line and the
    // following end line.
    write_file(dir / "one-line.txt", "0\n");
    const Case cases[] = {
        {{"one", path("data.bin"), "12x", "20", "--prefix", prefix()},
         "Adress 1: '12x' is not a valid integer value"},
        {{"one", path("data.bin"), "-5", "20", "--prefix", prefix()},
         "Adress 1 (-5) lies before the start of the file"},
        {{"one", missing, "0", "20", "--prefix", prefix()},
         "Cannot open '" + missing + "': " + test_files::missing_file_reason()},
        {{"find", missing}, "Cannot open '" + missing + "': " + test_files::missing_file_reason()},
        {{"list", missing}, "Cannot open '" + missing + "': " + test_files::missing_file_reason()},
        {{"all", path("data.bin"), "--list", path("one-line.txt"), "--prefix", prefix()},
         "The list file '" + path("one-line.txt") +
             "': The position list holds 1 line; a piece needs two neighbouring lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome failed = run(c.arguments);
        EXPECT_EQ(failed.exit_status, 1);
        EXPECT_EQ(failed.out, "");
        EXPECT_EQ(failed.err, "nareznik-cli: " + c.message + "\n");
    }
    // Only data.bin and one-line.txt remain in the directory. None of the failing commands left a
    // piece or any other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// What a usage error prints: the program's name, the fault, and where to read
// more: the help of the command named, or the program's when none is.
std::string usage_error(const std::vector<std::string>& arguments, const std::string& fault) {
    // Only these four commands get a hint pointing to their own help. "list", an unknown command
    // and no command at all point to the program's help. For example, {"list", x} gives "Run
    // 'nareznik-cli --help'".
    const bool command = !arguments.empty() && (arguments[0] == "find" || arguments[0] == "one" ||
                                                arguments[0] == "all" || arguments[0] == "carve");
    return "nareznik-cli: " + fault + "\nRun 'nareznik-cli" + (command ? " " + arguments[0] : "") +
           " --help' for more information.\n";
}

// The vector is taken by value, so the caller's base command stays unchanged and can be reused for
// the next case with other options appended.
std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST_F(CliTest, BadUsageIsNamedExitsWithTwoAndWritesNothing) {
    write_file(dir / "list.txt", "10\n46\n");
    // A piece named 10 under p/o/ whose extension climbs two folders would
    // land in the scratch directory as "escaped", were it taken.
    fs::create_directories(dir / "p" / "o" / "10");
    const std::string data = path("data.bin");
    // The empty last element makes the path end with a separator, so the prefix names the folder
    // p/o itself.
    const std::string p = (dir / "p" / "o" / "").string();
    // Base command lines that each case extends with one bad option; every one of them would
    // succeed without that option.
    const std::vector<std::string> find = {"find", data, "--list", path("found.rtf")};
    const std::vector<std::string> one = {"one", data, "10", "46", "--prefix", p};
    const std::vector<std::string> all = {"all", data, "--list", path("list.txt"), "--prefix", p};
    const std::vector<std::string> carve = {"carve", data, "--prefix", p};
    const std::string escaping = "/../../escaped";
    const std::string escape =
        "the extension '" + escaping +
        "' holds a path separator, which would lead a piece out of its prefix's folder";
    const std::string commands = "the commands are find, one, all, carve, list";
    struct Case {
        std::vector<std::string> arguments;
        std::string fault;
    };
    // Each case must exit with status 2, print nothing on standard output, and put exactly
    // usage_error's text on standard error.
    std::vector<Case> cases = {
        {{}, "a command is needed: find, one, all, carve, list"},
        {{"cut", data}, "unknown command 'cut'; " + commands},
        {{"--bogus"}, "unknown option '--bogus'; " + commands},
        {{"one", data, "0"}, "A2 is required"},
        {{"all", data}, "--list is required"},
        {with(find, {"--heading", "WAV"}), "--heading: 'WAV' has fewer than four characters"},
        {with(find, {"--heading", "WAVü"}),
         "--heading: 'WAVü' has a character outside Windows-1251 among its first four"},
        {with(find, {"--correction", "-8x"}), "--correction: '-8x' is not a valid integer value"},
        {with(find, {"--kind", "wav", "--heading", "WAVE"}),
         "--heading does not go with --kind: each kind brings its own headings and correction"},
        {with(find, {"--correction", "0", "--kind", "wav"}),
         "--correction does not go with --kind: each kind brings its own headings and correction"},
        {with(find, {"--format", "xml"}), "--format: 'xml' is none of lines, tsv, jsonl"},
        {with(all, {"--format", "csv"}), "--format: 'csv' is none of lines, tsv, jsonl"},
        {with(all, {"--end", "wave"}), "--end: 'wave' is none of next, riff"},
        {with(all, {"--max-size", "0"}),
         "--max-size: '0' is zero; every piece would be cut to nothing: give 1 or more"},
        {with(carve, {"--max-size", "0"}),
         "--max-size: '0' is zero; every piece would be cut to nothing: give 1 or more"},
        {with(carve, {"--from", "30", "--to", "10"}),
         "--to (10) is not past --from (30): no offset would be searched"},
        {with(carve, {"--to", "0x10", "--from", "16"}),
         "--to (16) is not past --from (16): no offset would be searched"},
        {with(carve, {"--to", "0"}),
         "--to (0) is not past --from (0): no offset would be searched"},
        {with(carve, {"--max-size", "1K", "--min-size", "1025"}),
         "--min-size (1025) is past --max-size (1024): every piece would be skipped"},
        {with(carve, {"--kind", "heading=RIFF,end=field:4:4:le:*2:*3:"}),
         "--kind: The kind 'heading=RIFF,end=field:4:4:le:*2:*3:': the end "
         "'field:4:4:le:*2:*3:': ':' is none of *, + or - and a number or "
         "field:OFFSET:WIDTH:le|be"},
        {with(one, {"--ext", escaping}), "--ext: " + escape},
        {with(all, {"--ext", escaping}), "--ext: " + escape},
        {with(carve, {"--kind", "heading=RIFF,ext=" + escaping}),
         "--kind: The kind 'heading=RIFF,ext=" + escaping + "': " + escape},
    };
    // A backslash is a path separator only for the Windows build, so the case with backslashes is
    // added just there.
    if (windows_program()) {
        const std::string back = "\\..\\..\\escaped";
        cases.push_back({with(one, {"--ext", back}),
                         "--ext: the extension '" + back +
                             "' holds a path separator, which would lead a piece out of its "
                             "prefix's folder"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const Outcome refused = run(c.arguments);
        EXPECT_EQ(refused.exit_status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, usage_error(c.arguments, c.fault));
    }
    // The scratch directory holds only what the test made itself, and p keeps just p/o and p/o/10.
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"data.bin", "list.txt", "p"}));
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir / "p"),
                            fs::recursive_directory_iterator()),
              2);  // p/o and p/o/10
}

// Every option that takes a count of bytes, and each number inside a kind that
// is one, given one good and one bad count: the good one does what it says,
// the bad one is a usage error naming the text.
TEST_F(CliTest, EveryCountOfBytesTakesOneGrammar) {
    write_file(dir / "list.txt", "10\n46\n");
    // Pieces of 24 bytes at each RIFF (10, 46, 83), however RIFF is walked.
    const std::string fixed = "heading=RIFF,end=fixed:24";
    const std::vector<std::string> carve = {"carve", path("data.bin"), "--kind", fixed};
    const std::vector<std::string> all = {"all", path("data.bin"), "--list", path("list.txt")};
    const std::vector<std::string> kind = {"carve", path("data.bin")};
    // Message tails shared by several cases; each case prefixes them with the quoted text that was
    // refused.
    const std::string no_sign = "is no count of bytes: a count takes no sign";
    const std::string no_digit =
        "is no count of bytes: it begins with no digit (decimal, or 0x and hexadecimal digits)";
    const std::string too_large = "is too large; the most is 9223372036854775807 (2^63 - 1)";
    const auto no_suffix = [](const std::string& suffix) {
        return "is no count of bytes: '" + suffix +
               "' after the number is none of the suffixes K, M, G, T (powers of 1024)";
    };
    const auto own = [](const std::string& end) { return "heading=RIFF,end=" + end; };
    // Each case pairs a count that parses, with the pieces it should produce, and a count that
    // should fail, with the expected message after the option's name.
    const struct {
        std::vector<std::string> command;
        std::string option;
        std::string good;
        std::string pieces;  // what the good count gives: start-end of each, and if skipped
        std::string bad;
        std::string fault;  // after the option's name, or the kind's text and the place
    } cases[] = {
        {carve, "--from", "0x2E", "46-70 83-107", "-1", "'-1' " + no_sign},
        {carve, "--from", "0x80000000", "", "0x8000000000000000",
         "'0x8000000000000000' " + too_large},
        {carve, "--to", "0x2E", "10-34", "4 6", "'4 6' " + no_suffix(" 6")},
        {carve, "--to", "8T", "10-34 46-70 83-107", "9223372036854775808",
         "'9223372036854775808' " + too_large},
        {carve, "--align", "0x2", "10-34 46-70", "2k", "'2k' " + no_suffix("k")},
        {carve, "--min-size", "1K", "10-34-skipped 46-70-skipped 83-107-skipped", "1KiB",
         "'1KiB' " + no_suffix("KiB")},
        {carve, "--max-size", "0x10", "10-26 46-62 83-99", "",
         "'' is no count of bytes: it is empty"},
        {all, "--max-size", "0x100000000", "10-46", "$10", "'$10' " + no_digit},
        {all, "--max-size", "16", "10-26", "0x",
         "'0x' is no count of bytes: no hexadecimal digit "
         "follows 0x"},
        {kind, "--kind", own("fixed:0x10"), "10-26 46-62 83-99", own("fixed:K"),
         "fixed:N: 'K' is no count of bytes: a suffix needs a number before it"},
        {kind, "--kind", own("field:0x4:4:le"), "10-26 46-62 83-99", own("field:4h:4:le"),
         "the field's offset: '4h' " + no_suffix("h")},
        {kind, "--kind", own("field:4:0x4:le"), "10-26 46-62 83-99", own("field:4:four:le"),
         "the field's width: 'four' " + no_digit},
        {kind, "--kind", own("field:4:4:le:*2"), "10-42 46-78 83-115", own("field:4:4:le:*2m"),
         "a number of the size formula: '2m' " + no_suffix("m")},
        {kind, "--kind", own("field:4:4:le:+0x8"), "10-34 46-70 83-107", own("field:4:4:le:+-8"),
         "the size formula lacks a number or field before '-8'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option + " " + c.good);
        // --dry-run keeps the good runs from writing pieces, and tsv gives records this loop can
        // parse.
        const std::vector<std::string> options = {"--prefix", prefix(), "--dry-run", "--format",
                                                  "tsv"};
        const Outcome good = run(with(with(c.command, {c.option, c.good}), options));
        EXPECT_EQ(good.exit_status, 0) << good.err;
        std::string pieces;
        // carve's records begin with a kind column, so its start is the third field; all's start
        // is the second field.
        const std::size_t start = c.command[0] == "carve" ? 2 : 1;  // the start's field
        for (const auto& record : tsv_rows(good.out)) {
            // The last field is the result, which reads "skipped" when a piece falls under
            // --min-size.
            pieces += (pieces.empty() ? "" : " ") + record[start] + "-" + record[start + 1] +
                      (record.back() == "skipped" ? "-skipped" : "");
        }
        EXPECT_EQ(pieces, c.pieces);

        const Outcome bad = run(with(with(c.command, {c.option, c.bad}), options));
        EXPECT_EQ(bad.exit_status, 2);
        EXPECT_EQ(bad.out, "");
        // Faults inside a kind are reported under "--kind" with the whole kind text quoted,
        // followed by the place within it that failed.
        const std::string fault = c.option == "--kind"
                                      ? "--kind: The kind '" + c.bad + "': " + c.fault
                                      : c.option + ": " + c.fault;
        EXPECT_EQ(bad.err, usage_error(c.command, fault));
    }
    // No case, good or bad, wrote a piece or a list.
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"data.bin", "list.txt"}));
}

TEST_F(CliTest, VersionAndHelpSucceed) {
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, "nareznik-cli 0.2\n");
    const Outcome help = run({"find", "--help"});
    EXPECT_EQ(help.exit_status, 0);
    // find's help must mention that an empty file "ends silently", matching the behaviour tested
    // above.
    EXPECT_NE(help.out.find("ends silently"), std::string::npos) << help.out;
    // A folder of the prefix ends with the platform's separator.
    const Outcome one = run({"one", "--help"});
    // The help of one must show the platform's own separator in quotes.
    EXPECT_NE(one.out.find(windows_program() ? "'\\'" : "'/'"), std::string::npos) << one.out;

    // For each command, every option and value set it accepts must appear somewhere in its help
    // text.
    const struct {
        const char* command;
        std::vector<std::string> options;
    } commands[] = {
        {"find", {"--heading", "--correction", "--list", "--format", "lines|tsv|jsonl"}},
        {"one", {"--prefix", "--ext"}},
        {"all",
         {"--list", "--prefix", "--ext", "--end", "next|riff", "--max-size", "--dry-run",
          "--format", "surrogateescape"}},
    };
    for (const auto& c : commands) {
        const Outcome shown = run({c.command, "--help"});
        for (const std::string& option : c.options) {
            EXPECT_NE(shown.out.find(option), std::string::npos) << c.command << " " << option;
        }
    }
}

TEST_F(CliTest, EveryHelpEndsWithTheExitStatuses) {
    const std::string statuses =
        "Exit status: 0 on success; 1 when the command fails (the message names the file and the "
        "reason); 2 on bad usage (the message names the option and its text, and nothing is "
        "written).\n";
    // The empty string stands for the program's own --help, with no command given.
    for (const char* command : {"", "find", "one", "all", "carve", "list"}) {
        SCOPED_TRACE(command);
        const Outcome help = run(*command == '\0' ? std::vector<std::string>{"--help"}
                                                  : std::vector<std::string>{command, "--help"});
        EXPECT_EQ(help.exit_status, 0);
        // The paragraph must be the very end of each help, including its final line end.
        EXPECT_TRUE(help.out.ends_with(statuses)) << help.out;
    }
}

TEST_F(CliTest, FindPrintsEachFormat) {
    // The size is used twice in each record: once as offset and once as position.
    const std::string size = std::to_string(three_riffs().size());
    const struct {
        const char* format;
        std::string out;
    } cases[] = {
        {"lines", kFoundLines},
        {"tsv", "kind\toffset\tposition\nfound\t18\t10\nfound\t54\t46\nfound\t91\t83\nsize\t" +
                    size + "\t" + size + "\n"},
        {"jsonl",
         "{\"kind\":\"found\",\"offset\":18,\"position\":10}\n"
         "{\"kind\":\"found\",\"offset\":54,\"position\":46}\n"
         "{\"kind\":\"found\",\"offset\":91,\"position\":83}\n"
         "{\"kind\":\"size\",\"offset\":" +
             size + ",\"position\":" + size + "}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const Outcome found = run({"find", path("data.bin"), "--format", c.format});
        EXPECT_EQ(found.exit_status, 0) << found.err;
        EXPECT_EQ(found.out, c.out);
    }
}

// An empty file has no line to print, but a table still has its heading.
TEST_F(CliTest, FindOnAnEmptyFilePrintsOnlyTheTsvHeader) {
    write_file(dir / "empty.bin", "");
    // Only tsv has a header line, and it is printed even when there is no record under it.
    for (const auto& [format, out] : {std::pair<std::string, std::string>{"lines", ""},
                                      {"tsv", "kind\toffset\tposition\n"},
                                      {"jsonl", ""}}) {
        SCOPED_TRACE(format);
        const Outcome found = run({"find", path("empty.bin"), "--format", format});
        EXPECT_EQ(found.exit_status, 0) << found.err;
        EXPECT_EQ(found.out, out);
    }
}

// Far more lines than one output buffer holds (1 MiB), so that lines cross
// buffer boundaries and the list file streams through many blocks; positions
// below zero, across every power of ten up to seven digits, and near the top
// of the 64-bit range.
TEST_F(CliTest, FindStreamsMillionsOfLinesToOutputAndList) {
    // 3 MiB of 'A' with the heading "AAAA" matches at every offset from 0 to kSize − 4. That gives
    // 3,145,725 lines plus the size line.
    constexpr std::size_t kSize = 3 << 20;
    write_file(dir / "dense.bin", std::string(kSize, 'A'));
    // −3 makes the first three positions −3, −2 and −1. The large correction plus the last offset
    // is 9,223,372,036,853,145,724, still below 2^63 − 1, so no position overflows.
    for (const std::int64_t correction :
         {std::int64_t{5}, std::int64_t{-3}, std::int64_t{9'223'372'036'850'000'000}}) {
        SCOPED_TRACE(correction);
        const Outcome found = run({"find", path("dense.bin"), "--heading", "AAAA", "--correction",
                                   std::to_string(correction), "--list", path("dense.rtf")});
        ASSERT_EQ(found.exit_status, 0) << found.err;
        std::string expected;
        for (std::size_t offset = 0; offset + 4 <= kSize; ++offset) {
            expected += std::to_string(static_cast<std::int64_t>(offset) + correction) + "\n";
        }
        // The size line takes no correction.
        expected += std::to_string(kSize) + "\n";
        // EXPECT_TRUE with == keeps a failure from printing megabytes of expected and actual text.
        EXPECT_TRUE(found.out == expected) << "the lines differ";
        const Outcome listed = run({"list", path("dense.rtf")});
        // The list file read back must hold the same lines as standard output for the same run.
        EXPECT_TRUE(listed.out == expected) << "the list file's lines differ";
    }
}

// The report must give the reason of the write that failed, not whatever a
// later call left in errno, and the failed command replaces no list.
TEST_F(CliTest, AFullStandardOutputIsAFailureWithItsReason) {
    // 1 MiB of matches gives output larger than a single write, so the third case fails partway
    // through the stream, not only on the final flush.
    write_file(dir / "dense.bin", std::string(1 << 20, 'A'));
    write_file(dir / "old.rtf", "an older list\r\n");
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"find", path("data.bin")},
             {"find", path("data.bin"), "--list", path("old.rtf")},
             {"find", path("dense.bin"), "--heading", "AAAA", "--list", path("dense.rtf")}}) {
        SCOPED_TRACE(arguments[1]);
        // Every write to /dev/full fails with ENOSPC, so the message must carry that reason.
        const Outcome failed = run_to("/dev/full", arguments);
        EXPECT_EQ(failed.exit_status, 1);
        EXPECT_EQ(failed.err,
                  "nareznik-cli: Cannot write to standard output: No space left on device\n");
    }
    // The list of the failed dense run was never saved, and the earlier list survived the failed
    // run that named it.
    EXPECT_FALSE(fs::exists(dir / "dense.rtf"));  // a failed find saves no list
    EXPECT_EQ(read_file(dir / "old.rtf"), "an older list\r\n");
}

TEST_F(CliTest, FindNeverWritesItsListOverTheDataFile) {
    // Naming the data file as the list is refused with status 1, before anything is written to the
    // data file.
    const Outcome refused = run({"find", path("data.bin"), "--list", path("data.bin")});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(read_file(dir / "data.bin"), three_riffs());
}

using test_files::big;
using test_files::little;

// A RIFF-family header of the given id and size field, the form type WAVE,
// then `chunks`.
std::string riff(const std::string& id, const std::string& size_field, const std::string& chunks) {
    // A 12-byte header: the 4-byte id, the size field as given, then "WAVE".
    return id + size_field + "WAVE" + chunks;
}

// One RIFF layout, with the pieces and warnings that both carve and all must produce for it.
struct RiffCase {
    const char* name;
    std::string data;
    // Each piece as its record gives it: start, end, end_reason.
    std::vector<std::tuple<std::size_t, std::size_t, std::string>> pieces;
    // The warnings, after "warning: '<piece>' ".
    std::vector<std::string> warnings;
};

std::vector<RiffCase> riff_cases() {
    // Filler placed between or after files, so that whatever follows a piece is never its own pad
    // byte or a header.
    const std::string junk = "jjjjjjjjjj";
    // A chunk list whose last chunk is of odd size, its pad not counted: 21 bytes.
    const std::string odd = riff("RIFF", little(13, 4), "data" + little(1, 4) + "x");
    // RIFX: the same layout with big-endian sizes. 12 + 8 = 20 bytes, so the size field is 12.
    const std::string rifx = riff("RIFX", big(12, 4), "data" + big(0, 4));  // 20 bytes
    // The size field 0xFFFFFFFF sends the reader to ds64, whose 8-byte size of 40 gives 8 + 40 =
    // 48 bytes: a 28-byte header and ds64 chunk, then 20 filler bytes.
    const std::string rf64 =
        riff("RF64", little(0xFFFFFFFF, 4), "ds64" + little(28, 4) + little(40, 8)) +
        std::string(20, 'd');  // 8 + 40 = 48 bytes
    // Audio data that holds a WAVE where no RIFF header stands before it.
    const std::string stray = riff("RIFF", little(40, 4), "data" + little(28, 4) + "abcdWAVE") +
                              std::string(20, 'w');  // 48 bytes
    const std::string ends_at_next = "; it ends at the next position";
    const auto no_end = [&](const std::string& why) {
        return "has no end by its rule (" + why + ")" + ends_at_next;
    };
    // In each case the pieces are listed as start, end, end reason. "riff" means the header's size
    // was believed; "next" means the piece ran to the next found position or the end of the file.
    return {
        {"an odd last chunk takes its pad byte", odd + '\0' + junk, {{0, 22, "riff"}}, {}},
        {"a byte after an odd last chunk that is not 0 is no pad byte",
         odd + "p" + junk,
         {{0, 21, "riff"}},
         {}},
        {"an odd size at the file's end has no pad byte", odd, {{0, 21, "riff"}}, {}},
        {"RIFX has a big-endian size", rifx + junk, {{0, 20, "riff"}}, {}},
        {"RF64 keeps its size in ds64", rf64 + junk, {{0, 48, "riff"}}, {}},
        {"a stray WAVE in the audio neither shortens the file nor makes a piece",
         stray + junk,
         {{0, 48, "riff"}},
         {}},
        {"a file inside another keeps its piece, and the outer its length",
         riff("RIFF", little(36, 4), "LIST" + little(24, 4) + rifx + "pad!") + junk,
         {{0, 44, "riff"}, {20, 40, "riff"}},
         {}},
        {"a chunk list that does not end where the header says ends at the next position",
         riff("RIFF", little(13, 4), "fmt " + little(0, 4) + "z") + '\0' + junk + odd,
         {{0, 32, "next"}, {32, 53, "riff"}},
         {"does not check out: its chunk list does not end where its header says" + ends_at_next}},
        {"a last file cut short runs to the end",
         junk + riff("RIFF", little(100, 4), "data" + little(92, 4) + std::string(18, 's')),
         {{10, 48, "next"}},
         {"is truncated: its header gives 108 bytes, the data file holds 38 from its start" +
          ends_at_next}},
        {"a size below 4 ends at the next position",
         riff("RIFF", little(2, 4), "") + junk + odd,
         {{0, 22, "next"}, {22, 43, "riff"}},
         {no_end("a RIFF header whose size cannot be right")}},
        {"an RF64 without ds64 ends at the next position",
         riff("BW64", little(0xFFFFFFFF, 4), std::string(26, 's')) + junk,
         {{0, 48, "next"}},
         {no_end("an RF64 or BW64 header without its ds64 chunk")}},
    };
}

// The one end rule of RIFF files, as carve --kind wav finds them and as all
// --end riff cuts along the list carve wrote: the same pieces, the same
// records and the same warnings (with --keep-broken, so that the list holds
// every piece).
TEST_F(CliTest, CarveAndAllEndRiffFilesAlike) {
    for (const RiffCase& c : riff_cases()) {
        SCOPED_TRACE(c.name);
        test_files::ScratchDirectory case_scratch;
        const std::string data = case_scratch.path("data.bin");
        const std::string list = case_scratch.path("list.rtf");
        const std::string pieces = case_scratch.path("p-");
        write_file(data, c.data);
        // --keep-broken makes carve list broken pieces too, so the list it writes holds every
        // start that all is then given.
        const Outcome carved = run({"carve", data, "--kind", "wav", "--prefix", pieces, "--list",
                                    list, "--format", "tsv", "--dry-run", "--keep-broken"});
        ASSERT_EQ(carved.exit_status, 0) << carved.err;
        const Outcome cut = run({"all", data, "--list", list, "--prefix", pieces, "--end", "riff",
                                 "--format", "tsv", "--dry-run"});
        ASSERT_EQ(cut.exit_status, 0) << cut.err;
        std::string carve_rows = "kind\tpath\tstart\tend\tlength\tend_reason\tstructure\tresult\n";
        std::string all_rows = "path\tstart\tend\tlength\tend_reason\tresult\n";
        for (const auto& [start, end, reason] : c.pieces) {
            const std::string fields = pieces + std::to_string(start) + ".wav\t" +
                                       std::to_string(start) + "\t" + std::to_string(end) + "\t" +
                                       std::to_string(end - start) + "\t" + reason + "\t";
            // Whether a broken piece is "truncated" or "broken" is taken from the case's first
            // warning. At most one piece per case ends without "riff" being due to truncation.
            const bool truncated = !c.warnings.empty() && c.warnings[0].starts_with("is truncated");
            // carve adds a kind column at the front and a structure column before the result.
            // Otherwise its record matches all's.
            carve_rows += "wav\t" + fields +
                          (reason == "riff" ? "checked"
                           : truncated      ? "truncated"
                                            : "broken") +
                          "\tdry-run\n";
            all_rows += fields + "dry-run\n";
        }
        EXPECT_EQ(carved.out, carve_rows);
        EXPECT_EQ(cut.out, all_rows);
        // Both commands must print the very same warnings, in the same order.
        EXPECT_EQ(cut.err, carved.err);
        for (const std::string& warning : c.warnings) {
            EXPECT_NE(cut.err.find(warning), std::string::npos) << cut.err;
        }
        // Exactly one line of standard error per expected warning, so no extra warning slips
        // through.
        EXPECT_EQ(std::count(cut.err.begin(), cut.err.end(), '\n'),
                  static_cast<std::ptrdiff_t>(c.warnings.size()))
            << cut.err;
    }
}

// A canonical PCM WAVE file: RIFF, a fmt chunk and a data chunk of 8-bit
// samples, padded to an even length when the count is odd.
std::string wave_file(std::uint16_t channels, std::uint32_t rate, const std::string& samples) {
    // The 16-byte fmt body: format 1 (PCM), channels, rate, byte rate = rate × channels (one byte
    // per sample), block align = channels, 8 bits per sample.
    std::string fmt = little(1, 2) + little(channels, 2) + little(rate, 4) +
                      little(rate * channels, 4) + little(channels, 2) + little(8, 2);
    std::string data = samples;
    // The pad byte is not counted in the data chunk's size but is counted in the RIFF size. With
    // one sample, the body is 38 bytes and the whole file 46.
    if (data.size() % 2 == 1) {
        data += '\0';
    }
    const std::string body = "WAVE" + std::string("fmt ") + little(16, 4) + fmt + "data" +
                             little(static_cast<std::uint32_t>(samples.size()), 4) + data;
    return "RIFF" + little(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST_F(CliTest, AllGivesBackTheRiffFilesOfAContainerByteForByte) {
    std::string tone;
    // 3001 samples, an odd count, so the first file carries a pad byte.
    for (int i = 0; i < 3001; ++i) {
        tone += static_cast<char>(128 + (i % 50) - 25);
    }
    const std::vector<std::string> originals = {
        wave_file(1, 8000, tone),
        // Audio that happens to hold the signature must not end the file early.
        wave_file(2, 22050, tone.substr(0, 1000) + "WAVE" + tone.substr(0, 776)),
        wave_file(1, 44100, tone.substr(0, 1)),
    };
    std::string container = "ARCHIVE HEADER";
    std::vector<std::size_t> starts;
    for (const std::string& original : originals) {
        // Each file's start offset becomes the name of its piece: the first at 14, just after the
        // 14-byte archive header.
        starts.push_back(container.size());
        // 0x7F filler is never 0, so it is never mistaken for a pad byte, and it contains no
        // heading.
        container += original + std::string(99, '\x7F');  // garbage between the files
    }
    write_file(dir / "container.bin", container);

    ASSERT_EQ(run({"find", path("container.bin"), "--list", path("found.rtf")}).exit_status, 0);
    const Outcome cut = run({"all", path("container.bin"), "--list", path("found.rtf"), "--prefix",
                             prefix(), "--end", "riff"});
    EXPECT_EQ(cut.exit_status, 0) << cut.err;
    for (std::size_t k = 0; k < originals.size(); ++k) {
        // Every file, pad byte included, must come back exactly, despite the filler and the stray
        // signature.
        EXPECT_TRUE(read_file(prefix() + std::to_string(starts[k]) + ".wav") == originals[k])
            << "file " << k << " differs";
    }
    // The stray signature still gets its piece, with a warning.
    EXPECT_EQ(std::count(cut.out.begin(), cut.out.end(), '\n'), 4);
    EXPECT_EQ(std::count(cut.err.begin(), cut.err.end(), '\n'), 1) << cut.err;
}

TEST_F(CliTest, ADryRunSaysWhatItWouldCutAndWritesNothing) {
    const std::string data = three_riffs();  // RIFF sizes of 16 cover 24 of each file's bytes
    write_file(dir / "list.txt", "10\n46\n83\n" + std::to_string(data.size()) + "\n");
    const std::string p = prefix();
    const struct {
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {{},
         p + "10.wav [10, 46) 36 bytes, end: next\n" + p + "46.wav [46, 83) 37 bytes, end: next\n" +
             p + "83.wav [83, 121) 38 bytes, end: next\n"},
        {{"--end", "riff", "--max-size", "20", "--format", "tsv"},
         "path\tstart\tend\tlength\tend_reason\tresult\n" + p +
             "10.wav\t10\t30\t20\tmax-size\tdry-run\n" + p +
             "46.wav\t46\t66\t20\tmax-size\tdry-run\n" + p +
             "83.wav\t83\t103\t20\tmax-size\tdry-run\n"},
        {{"--end", "riff", "--format", "jsonl"},
         "{\"path\":\"" + p +
             "10.wav\",\"start\":10,\"end\":34,\"length\":24,"
             "\"end_reason\":\"riff\",\"result\":\"dry-run\"}\n"
             "{\"path\":\"" +
             p +
             "46.wav\",\"start\":46,\"end\":70,\"length\":24,"
             "\"end_reason\":\"riff\",\"result\":\"dry-run\"}\n"
             "{\"path\":\"" +
             p +
             "83.wav\",\"start\":83,\"end\":107,\"length\":24,"
             "\"end_reason\":\"riff\",\"result\":\"dry-run\"}\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {
            "all", path("data.bin"), "--list", path("list.txt"), "--prefix", p, "--dry-run"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome planned = run(arguments);
        EXPECT_EQ(planned.exit_status, 0) << planned.err;
        EXPECT_EQ(planned.out, c.out);
    }
    // A dry run creates no piece file at all.
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"data.bin", "list.txt"}));
}

TEST_F(CliTest, MaxSizeCutsALongPieceWithAWarning) {
    write_file(dir / "list.txt", "10\n46\n");
    // 0x10 = 16 bytes of a 36-byte piece (10–46); the warning gives both numbers.
    const Outcome cut = run({"all", path("data.bin"), "--list", path("list.txt"), "--prefix",
                             prefix(), "--max-size", "0x10"});
    EXPECT_EQ(cut.exit_status, 0) << cut.err;
    EXPECT_EQ(cut.out, prefix() + "10.wav ok!\n");
    EXPECT_EQ(cut.err, "nareznik-cli: warning: '" + prefix() +
                           "10.wav' is cut at 16 bytes (--max-size); it would have held 36\n");
    EXPECT_EQ(read_file(prefix() + "10.wav"), three_riffs().substr(10, 16));
}

TEST_F(CliTest, RecordsEscapeEveryPathByte) {
    // The prefix below needs characters Windows names cannot hold, so the test only runs against a
    // Unix build.
    if (windows_program()) {
        GTEST_SKIP() << "Windows file names hold no \", \\, tab or byte that is not UTF-8";
    }
    // The line "zz" makes the second piece fail, so one good record and one error record are
    // produced.
    write_file(dir / "list.txt", "10\n46\nzz\n");
    const std::string p = prefix() + "a\"b\\c\td\xff" + "\xc3\xa9-";
    const Outcome jsonl = run(
        {"all", path("data.bin"), "--list", path("list.txt"), "--prefix", p, "--format", "jsonl"});
    EXPECT_EQ(jsonl.exit_status, 1);
    const std::string escaped = prefix() + "a\\\"b\\\\c\\td\\udcff\xc3\xa9-";
    EXPECT_EQ(jsonl.out, "{\"path\":\"" + escaped +
                             "10.wav\",\"start\":10,\"end\":46,\"length\":36,"
                             "\"end_reason\":\"next\",\"result\":\"ok!\"}\n"
                             "{\"path\":\"" +
                             escaped +
                             "46.wav\",\"start\":null,\"end\":null,\"length\":null,"
                             "\"end_reason\":null,\"result\":\"error\","
                             "\"error\":\"Adress 2: 'zz' is not a valid integer value\"}\n");
    // The error appears in the record and is also reported on standard error.
    EXPECT_EQ(jsonl.err, "nareznik-cli: Adress 2: 'zz' is not a valid integer value\n");

    const Outcome tsv = run(
        {"all", path("data.bin"), "--list", path("list.txt"), "--prefix", p, "--format", "tsv"});
    EXPECT_EQ(tsv.exit_status, 1);
    // TSV doubles backslashes and writes the tab as \t. The quote and raw bytes stay as they are.
    const std::string tsv_path = prefix() + "a\"b\\\\c\\td\xff\xc3\xa9-";
    EXPECT_EQ(tsv.out, "path\tstart\tend\tlength\tend_reason\tresult\n" + tsv_path +
                           "10.wav\t10\t46\t36\tnext\tok!\n" + tsv_path +
                           "46.wav\t\t\t\t\tAdress 2: 'zz' is not a valid integer value\n");
}

TEST_F(CliTest, AllNeverCutsOverItsListAndWarnsOfShortPieces) {
    write_file(dir / "list.txt", "0\n20\n34\n");
    // A hard link makes "0.wav" the same file as the list under another name. The first piece's
    // path then collides with the list whether the list is named by its own path or by the link.
    fs::create_hard_link(dir / "list.txt", dir / "0.wav");
    // The list at the first piece's path, as that path and under another name.
    for (const char* list : {"0.wav", "list.txt"}) {
        SCOPED_TRACE(list);
        const Outcome refused =
            run({"all", path("data.bin"), "--list", path(list), "--prefix", (dir / "").string()});
        EXPECT_EQ(refused.exit_status, 1);
        EXPECT_EQ(refused.err, "nareznik-cli: Cannot cut into '" + path("0.wav") +
                                   "': it is the list file '" + path(list) + "' itself\n");
        // The refusal left the list's content untouched.
        EXPECT_EQ(read_file(dir / "0.wav"), "0\n20\n34\n");
    }
    fs::remove(dir / "0.wav");

    // The data file holds 121 bytes: the second piece comes out short.
    write_file(dir / "list.txt", "0\n100\n500\n");
    const Outcome cut =
        run({"all", path("data.bin"), "--list", path("list.txt"), "--prefix", prefix()});
    EXPECT_EQ(cut.exit_status, 0);
    EXPECT_EQ(cut.out, prefix() + "0.wav ok!\n" + prefix() + "100.wav ok!\n");
    EXPECT_EQ(cut.err, "nareznik-cli: warning: '" + prefix() +
                           "100.wav' holds 21 of its 400 bytes: the data file ended first\n");
}

// Starts the program with its standard output into a pipe of one page that
// the caller reads; standard error goes to `err`.
struct PipedRun {
    // −1 in either field means that part was not set up: the pipe or the spawn failed.
    pid_t child = -1;
    int out = -1;
};

PipedRun start_piped(std::vector<std::string> arguments, const std::string& err) {
    // argv[0] is the built program. NAREZNIK_CLI is used directly, not cli_program(), so this
    // always runs the native build.
    arguments.insert(arguments.begin(), NAREZNIK_CLI);
    std::vector<char*> argv = test_files::argument_vector(arguments);
    int ends[2];
    // If the pipe cannot be made, both fields stay −1 and the caller's check on `child` fails.
    if (::pipe(ends) != 0) {
        return {};
    }
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // The child needs only the write end, which it gets as its standard output.
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    PipedRun run;
    // On failure `child` is set to −1 and the read end is still handed back to the caller.
    if (posix_spawn(&run.child, NAREZNIK_CLI, &actions, nullptr, argv.data(), environ) != 0) {
        run.child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    run.out = ends[0];
    return run;
}

TEST_F(CliTest, AllCutsEveryPieceFromTheFileItOpened) {
    // 8,000 one-byte pieces under 200-character names: their lines overflow
    // the program's 1 MiB output buffer and the pipe, so the program is still
    // cutting when the first lines arrive; then another file is renamed over
    // the data file.
    constexpr int kPieces = 8000;
    write_file(dir / "data.bin", std::string(kPieces, 'a'));
    write_file(dir / "other.bin", std::string(kPieces, 'b'));
    std::string list;
    for (int k = 0; k <= kPieces; ++k) {
        list += std::to_string(k) + "\n";
    }
    write_file(dir / "list.txt", list);
    // A 200-character prefix makes each "ok!" line long enough that 8000 of them exceed both the
    // pipe and the 1 MiB output buffer.
    const std::string pieces = (dir / std::string(200, 'p')).string();
    PipedRun run = start_piped(
        {"all", path("data.bin"), "--list", path("list.txt"), "--prefix", pieces}, path("stderr"));
    ASSERT_GE(run.child, 0);
    char chunk[4096];
    std::size_t lines = 0;
    // The first read returns while the program is still blocked on output, well before it finishes
    // cutting.
    ssize_t n = ::read(run.out, chunk, sizeof chunk);
    ASSERT_GT(n, 0);
    // The rename replaces the data file's name with the 'b' file while the program still has the
    // original open. Every piece must keep coming from the 'a' file it opened.
    fs::rename(dir / "other.bin", dir / "data.bin");
    for (; n > 0; n = ::read(run.out, chunk, sizeof chunk)) {
        lines += static_cast<std::size_t>(std::count(chunk, chunk + n, '\n'));
    }
    ::close(run.out);
    int status = 0;
    ::waitpid(run.child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One output line per piece, all 8000 of them.
    EXPECT_EQ(lines, static_cast<std::size_t>(kPieces));
    std::size_t from_other = 0;
    for (int k = 0; k < kPieces; ++k) {
        // Any piece that is not exactly "a" counts as cut from the replaced file or as wrong.
        from_other += read_file(pieces + std::to_string(k) + ".wav") != "a" ? 1 : 0;
    }
    EXPECT_EQ(from_other, 0U);
}

// Runs the program with standard error on a new terminal (standard output to
// /dev/null) and TERM set as given; returns what the terminal received.
std::string terminal_output(const std::vector<std::string>& arguments, const char* term) {
    int terminal = -1;
    // In the child, forkpty makes the new terminal its standard input, output and error;
    // `terminal` is the parent's side of it.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        // Standard output is sent to /dev/null so that only standard error reaches the terminal.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::setenv("TERM", term, 1);
        // argv[0] and the executed path are both cli_program(), and the list ends with the null
        // execv needs.
        std::vector<char*> argv = {const_cast<char*>(cli_program())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(cli_program(), argv.data());
        ::_exit(127);
    }
    std::string received;
    char chunk[4096];
    // Reading ends with EIO once the child has gone and closed the terminal.
    for (ssize_t n; (n = ::read(terminal, chunk, sizeof chunk)) > 0;) {
        received.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Whatever the terminal received is shown if the program did not exit with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << received;
    return received;
}

TEST_F(CliTest, ProgressShowsOnATerminalUnlessItIsDumb) {
    if (windows_program()) {
        GTEST_SKIP() << "wine gives a Windows program on a Unix terminal no console to draw on";
    }
    // 8 MiB gives the program enough work that it draws progress before it finishes.
    write_file(dir / "dense.bin", std::string(8 << 20, 'A'));
    // Pieces 0–4 and 4–8, then the last one from 8 to the end of the large file.
    write_file(dir / "list.txt", "0\n4\n8\n");
    const std::vector<std::string> find = {"find", path("dense.bin"), "--heading", "AAAA"};
    const std::vector<std::string> all = {"all",      path("dense.bin"), "--list", path("list.txt"),
                                          "--prefix", prefix()};
    for (const auto* arguments : {&find, &all}) {
        SCOPED_TRACE((*arguments)[0]);
        const std::string shown = terminal_output(*arguments, "xterm");
        // The progress line must show a rate ("/s") and a remaining time (" left").
        EXPECT_NE(shown.find("/s"), std::string::npos) << shown;
        EXPECT_NE(shown.find(" left"), std::string::npos) << shown;
        // A carriage return followed by the erase-to-end-of-line sequence takes the bar off before
        // the program ends.
        EXPECT_NE(shown.find("\r\033[K"), std::string::npos) << "the bar is not taken off";
        // With TERM=dumb nothing at all is drawn on the terminal.
        EXPECT_EQ(terminal_output(*arguments, "dumb"), "");
    }
}

}  // namespace
