// Runs the built nareznik-cli as a person or a script would, and checks what
// it prints, what it leaves on disk and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_directory.h"
#include "test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using test_files::read_file;
using test_files::write_file;

// Three RIFF files in a container, after 10 bytes of something else; with the
// correction -8 each one's position is where its "RIFF" starts: 10, 46, 83.
std::string three_riffs() {
    std::string bytes(10, '#');
    for (int k = 0; k < 3; ++k) {
        bytes += std::string("RIFF\x10\x00\x00\x00WAVEfmt ", 16);
        bytes += std::string(static_cast<std::size_t>(20 + k), static_cast<char>('a' + k));
    }
    return bytes;
}

struct Outcome {
    int exit_status;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override { write_file(dir / "data.bin", three_riffs()); }

    std::string path(const char* name) const { return (dir / name).string(); }
    std::string prefix() const { return (dir / "pieces-").string(); }

    // Runs the program with its standard output and error in files, so that
    // neither can fill a pipe and stall it.
    Outcome run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), NAREZNIK_CLI);
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);

        const std::string out = path("stdout"), err = path("stderr");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t child = 0;
        const int spawned =
            posix_spawn(&child, NAREZNIK_CLI, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << NAREZNIK_CLI;
            return {-1, {}, {}};
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out),
                        read_file(err)};
        fs::remove(out);
        fs::remove(err);
        return outcome;
    }

    test_files::ScratchDirectory scratch;
    const fs::path dir = scratch.root();
};

const std::string kFoundLines = "10\n46\n83\n" + std::to_string(three_riffs().size()) + "\n";

TEST_F(CliTest, FindPrintsEachPositionThenTheSize) {
    const Outcome found = run({"find", path("data.bin")});
    EXPECT_EQ(found.exit_status, 0) << found.err;
    EXPECT_EQ(found.out, kFoundLines);
    EXPECT_EQ(found.err, "");
}

TEST_F(CliTest, FindWithHeadingAndCorrectionAndAnEmptyFile) {
    write_file(dir / "empty.bin", "");
    EXPECT_EQ(
        run({"find", path("data.bin"), "--heading", "fmt and more", "--correction", "$10"}).out,
        "38\n74\n111\n121\n");
    EXPECT_EQ(run({"find", path("empty.bin")}).out,
              "");  // like the window: no line for a file it cannot map
}

TEST_F(CliTest, FindListThenListReadsTheSameLinesBack) {
    const Outcome found = run({"find", path("data.bin"), "--list", path("found.rtf")});
    ASSERT_EQ(found.exit_status, 0) << found.err;
    const Outcome listed = run({"list", path("found.rtf")});
    EXPECT_EQ(listed.exit_status, 0) << listed.err;
    EXPECT_EQ(listed.out, found.out);
}

TEST_F(CliTest, ListPrintsWindows1251LinesAsUtf8) {
    write_file(dir / "list.txt", "10\r\n\xC0\xE1\r\n20");
    const Outcome listed = run({"list", path("list.txt")});
    EXPECT_EQ(listed.exit_status, 0) << listed.err;
    EXPECT_EQ(listed.out, "10\nАб\n20\n");
}

TEST_F(CliTest, AllCutsAlongTheListFoundBefore) {
    ASSERT_EQ(run({"find", path("data.bin"), "--list", path("found.rtf")}).exit_status, 0);
    const Outcome cut =
        run({"all", path("data.bin"), "--list", path("found.rtf"), "--prefix", prefix()});
    EXPECT_EQ(cut.exit_status, 0) << cut.err;
    EXPECT_EQ(cut.out,
              prefix() + "10.wav ok!\n" + prefix() + "46.wav ok!\n" + prefix() + "83.wav ok!\n");
    const std::string data = three_riffs();
    EXPECT_EQ(read_file(prefix() + "10.wav"), data.substr(10, 36));
    EXPECT_EQ(read_file(prefix() + "46.wav"), data.substr(46, 37));
    EXPECT_EQ(read_file(prefix() + "83.wav"), data.substr(83));
}

TEST_F(CliTest, AllStopsAtTheFirstFailingPieceKeepingEarlierOnes) {
    write_file(dir / "list.txt", "0\n10\nzz\n30\n");
    const Outcome cut = run({"all", path("data.bin"), "--list", path("list.txt"), "--prefix",
                             prefix(), "--ext", ".bin"});
    EXPECT_EQ(cut.exit_status, 1);
    EXPECT_EQ(cut.out, prefix() + "0.bin ok!\n");
    EXPECT_EQ(cut.err, "nareznik-cli: Adress 2: 'zz' is not a valid integer value\n");
    EXPECT_TRUE(fs::exists(prefix() + "0.bin"));
    EXPECT_FALSE(fs::exists(prefix() + "10.bin"));
}

TEST_F(CliTest, OneCutsTheRangeNamedAsTyped) {
    const Outcome cut = run({"one", path("data.bin"), "$0A", "20", "--prefix", prefix()});
    EXPECT_EQ(cut.exit_status, 0) << cut.err;
    EXPECT_EQ(cut.out, prefix() + "$0A.wav ok!\n");
    EXPECT_EQ(read_file(prefix() + "$0A.wav"), three_riffs().substr(10, 10));
}

TEST_F(CliTest, FailedCommandsReportOnStandardErrorAndLeaveNoFile) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string missing = path("missing.bin");
    write_file(dir / "one-line.txt", "0\n");
    const Case cases[] = {
        {{"one", path("data.bin"), "12x", "20", "--prefix", prefix()},
         "Adress 1: '12x' is not a valid integer value"},
        {{"one", path("data.bin"), "-5", "20", "--prefix", prefix()},
         "Adress 1 (-5) lies before the start of the file"},
        {{"one", missing, "0", "20", "--prefix", prefix()},
         "Cannot open '" + missing + "': No such file or directory"},
        {{"find", missing}, "Cannot open '" + missing + "': No such file or directory"},
        {{"list", missing}, "Cannot open '" + missing + "': No such file or directory"},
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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(CliTest, BadUsageExitsWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"cut"},
        {"one", path("data.bin"), "0"},
        {"all", path("data.bin")},
        {"find", path("data.bin"), "--heading", "WAV"},
        {"find", path("data.bin"), "--heading", "WAVü"},
        {"find", path("data.bin"), "--correction", "-8x"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.empty() ? "no arguments" : arguments.back());
        const Outcome refused = run(arguments);
        EXPECT_EQ(refused.exit_status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err, "");
    }
}

TEST_F(CliTest, VersionAndHelpSucceed) {
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, "nareznik-cli 0.2\n");
    const Outcome help = run({"find", "--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("ends silently"), std::string::npos) << help.out;
}

}  // namespace
