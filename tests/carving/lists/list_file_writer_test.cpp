/*
 * Checks that list files are written as RTF that the reader takes back line for line, and that a
 * save replaces its target only as a whole. render_list_rtf gives the expected document for a
 * PositionList. write_list_file saves a whole list at once, while ListFileWriter takes lines or
 * numbers one by one and publishes them only on commit. Later tests make the save fail at each
 * step, through real limits (a file size cap, a killed child process) or through FaultySystemCalls
 * installed by ReplacedSystemCalls. Each then requires the old list intact, no stray file, and a
 * message naming the step, the path and the reason.
 */
#include "carving/lists/list_file_writer.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "carving/files/system_calls.h"
#include "carving/lists/list_file_reader.h"
#ifndef _WIN32
#include "child_process.h"
#endif
#include "faulty_system_calls.h"
#include "list_file_test_support.h"
#include "rendered_list.h"
#include "special_files.h"
#include "system_words.h"
#include "test_files.h"
#include "windows_skips.h"

namespace carving {
namespace {

using test_support::error_message_of;
using test_support::lines_of;
using test_support::list_of;
using test_support::ScratchDirectory;
using test_text::render_list_rtf;

// The fixed head of every rendered list: code page 1251 and a default font of the Russian
// character set, so escaped fallback bytes are read in that code page. Body text follows directly
// after the final blank.
constexpr std::string_view kPrologue =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 MS Sans Serif;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs16 ";

using test_files::write_file;

TEST(ListFileWriter, WritesAPlainDocumentWithAParagraphPerLine) {
    // An empty list still gets one \par. The writer closes each document with one mark more than
    // it has lines, and the reader takes that last empty line as none.
    EXPECT_EQ(render_list_rtf(PositionList{}), std::string(kPrologue) + "\\par\r\n}\r\n");
    EXPECT_EQ(render_list_rtf(list_of({"100", "Фа", "ä😀", "{\\}\t", ""})),
              std::string(kPrologue) +
                  "100\\par\r\n"
                  "\\u1060\\'d4\\u1072\\'e0\\par\r\n"
                  "\\u228\\'3f\\u-10179\\'3f\\u-8704\\'3f\\par\r\n"
                  "\\{\\\\\\}\\tab \\par\r\n"
                  "\\par\r\n"
                  "\\par\r\n"
                  "}\r\n");
}

// Lines that test every escape, and the list's edges: empty lines inside and
// at the end, blanks that must not be taken for delimiters.
const std::vector<std::string> kAwkwardLines = {
    "100",       "-8",      "",      "Файл",      "Ёлка №5 — «да»", "äöü €", "日本",
    "😀 U+1F600", "{a}\\b}", "\\par", "C:\\dir\\", "a\tb",           " 5",    "5 ",
    "  ",        "1\\",     "?",     "\\u1092?",  "last but one",   "",
};

TEST(ListFileWriter, WhatItWritesReadsBackLineForLine) {
    const PositionList list = list_of(kAwkwardLines);
    const std::string document = render_list_rtf(list);
    // Every byte is below 0x80, so each non-ASCII character must travel as an escape.
    EXPECT_TRUE(std::all_of(document.begin(), document.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    })) << "not pure ASCII";
    // The last of kAwkwardLines is empty; it survives only because of the extra closing mark.
    EXPECT_EQ(lines_of(read_list_bytes(document)), kAwkwardLines);
    EXPECT_EQ(lines_of(read_list_bytes(render_list_rtf(PositionList{}))),
              std::vector<std::string>{});

    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    // An existing file is replaced. Its bytes must equal render_list_rtf's output, and
    // scratch.names() then shows no temporary file beside it.
    write_file(path, "an older list\r\n");
    write_list_file(path, list);
    EXPECT_EQ(test_files::read_file(path), document);
    EXPECT_EQ(lines_of(read_list_file(path)), kAwkwardLines);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"}) << "a temporary file is left";
}

TEST(ListFileWriter, StreamsTheSameDocumentLineByLine) {
    // Long enough to fill the writer's block several times over.
    PositionList list;
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    {
        ListFileWriter writer(path);
        // i runs to 299,999, so positions span -1,000,000 up to 299,999 * 7919 - 1,000,000 =
        // 2,374,692,081, past the 32-bit range.
        for (std::int64_t i = 0; i < 300'000; ++i) {
            const std::int64_t position = i * 7919 - 1'000'000;
            // One row in each thousand, starting at i = 1, is an awkward text line. i = 1 gives
            // kAwkwardLines[0], i = 1001 gives [1], and so on, cycling through all 20.
            if (i % 1000 == 1) {
                const std::string& line =
                    kAwkwardLines[static_cast<std::size_t>(i / 1000) % kAwkwardLines.size()];
                writer.append_line(line);
                list.append(line);
            } else {
                writer.append_number(position);
                // The PositionList receives the same calls, so render_list_rtf of it is the
                // expected file.
                list.append_number(position);
            }
        }
        // Numbers whose leading digits change back and forth, and the extremes.
        for (const std::int64_t position :
             {std::int64_t{9999}, std::int64_t{10000}, std::int64_t{9999}, std::int64_t{100000},
              std::int64_t{0}, std::numeric_limits<std::int64_t>::max(),
              std::numeric_limits<std::int64_t>::min()}) {
            writer.append_number(position);
            list.append_number(position);
        }
        // commit comes before the writer leaves scope, so the check below reads the published
        // list.
        writer.commit();
    }
    EXPECT_EQ(test_files::read_file(path), render_list_rtf(list));
    // Saving the list itself gives the same bytes.
    write_list_file(scratch.path("saved.rtf"), list);
    EXPECT_EQ(test_files::read_file(scratch.path("saved.rtf")), render_list_rtf(list));
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"list.rtf", "saved.rtf"}));
}

TEST(ListFileWriter, WithoutCommitTheOldListStays) {
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    write_file(path, "an older list\r\n");
    {
        // The writer is destroyed without commit after appending one number. The old bytes must
        // stay and no other file may remain.
        ListFileWriter writer(path);
        writer.append_number(100);
    }
    EXPECT_EQ(test_files::read_file(path), "an older list\r\n");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"});
}

TEST(ListFileWriter, NeverReplacesTheDataFile) {
    ScratchDirectory scratch;
    const std::string data = scratch.path("data.bin");
    write_file(data, "RIFF....WAVE");
    // A hard link and "./data.bin" reach the same file under other names, so the refusal cannot
    // rest on comparing path strings.
    std::filesystem::create_hard_link(data, scratch.path("hard.bin"));
    std::vector<const char*> names = {"data.bin", "hard.bin", "./data.bin"};
    std::vector<std::string> files = {"data.bin", "hard.bin"};
    // make_special_file returns false where no link was made; soft.rtf is then left out of both
    // lists.
    if (test_support::make_special_file(test_support::SpecialFile::symlink_to_file,
                                        scratch.path("soft.rtf"), "data.bin")) {
        names.push_back("soft.rtf");  // where this system makes links (wine makes none)
        files.push_back("soft.rtf");
    }
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string target = scratch.path(name);
        EXPECT_EQ(error_message_of([&] {
                      // The third argument names the data file, which a save must refuse to
                      // overwrite.
                      write_list_file(target, list_of({"0", "12"}), data);
                  }),
                  "Cannot save '" + target + "': it is the data file '" + data + "'");
    }
    EXPECT_EQ(test_files::read_file(data), "RIFF....WAVE");
    // Only the files the test created are present, so no list was written under any name.
    EXPECT_EQ(scratch.names(), files);
}

TEST(ListFileWriter, PandocReadsTheSameLines) {
    SKIP_ON_WINDOWS("POSIX shell to run pandoc from");
    // command -v exits nonzero when pandoc is not on PATH, and the test is then skipped.
    if (std::system("command -v pandoc >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pandoc is not installed";
    }
    // pandoc drops empty paragraphs, turns tabs into blanks, folds runs of
    // blanks and reads no surrogate pairs, so the lines here avoid those.
    const std::vector<std::string> lines = {
        "100",     "-8",        "2147483647", "Файл", "Ёлка №5 — «да»", "äöü €", "日本",
        "{a}\\b}", "C:\\dir\\", "\\par",      "?",    "last",
    };
    ScratchDirectory scratch;
    const std::string rtf = scratch.path("list.rtf");
    const std::string text = scratch.path("list.txt");
    write_list_file(rtf, list_of(lines));
    // Both paths are passed to the shell inside single quotes.
    const std::string command =
        "pandoc -f rtf -t plain --wrap=none -o '" + text + "' '" + rtf + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // Plain output puts a blank line between paragraphs.
    std::vector<std::string> read_back;
    std::istringstream output(test_files::read_file(text));
    for (std::string line; std::getline(output, line);) {
        // Dropping empty output lines removes the blank line pandoc puts between paragraphs. This
        // is also why the lines above include no empty entry.
        if (!line.empty()) {
            read_back.push_back(line);
        }
    }
    EXPECT_EQ(read_back, lines);
}

// A save that must fail. step is the verb that opens the message, and reason is the system's
// wording after the colon.
struct FailedSaveCase {
    const char* name;
    const char* target;  // inside the scratch directory
    const char* step;
    std::string reason;
};

void PrintTo(const FailedSaveCase& c, std::ostream* out) {
    *out << c.name;
}

class ListFileWriterFailureTest : public ::testing::TestWithParam<FailedSaveCase> {};

// Tests run as root, for whom permission bits stop no write; these targets
// fail for everyone.
TEST_P(ListFileWriterFailureTest, NamesTheFileAndTheReasonAndLeavesNothing) {
    const auto& c = GetParam();
    ScratchDirectory scratch;
    // A plain file stands in as a parent directory, and a real directory sits at a list's name
    // with a file inside. That file proves the directory's contents survive.
    write_file(scratch.path("file"), "a file, not a directory");
    std::filesystem::create_directory(scratch.path("directory.rtf"));
    write_file(scratch.path("directory.rtf/inside"), "kept");
    // Taken before the save, so any file the failed save leaves behind shows up as a difference.
    const auto before = scratch.names();

    const std::string target = scratch.path(c.target);
    EXPECT_EQ(error_message_of([&] {
                  write_list_file(target, list_of({"100", "500"}));
              }),
              std::string(c.step) + " '" + target + "': " + c.reason);
    EXPECT_EQ(scratch.names(), before);
    EXPECT_EQ(test_files::read_file(scratch.path("directory.rtf/inside")), "kept");
}

// ParentIsAFile expects the system's text for ENOTDIR. A directory as target is refused at the
// save step rather than at creation.
INSTANTIATE_TEST_SUITE_P(
    Targets, ListFileWriterFailureTest,
    ::testing::Values(FailedSaveCase{"DirectoryMissing", "missing/list.rtf", "Cannot create",
                                     test_files::missing_file_reason()},
                      FailedSaveCase{"ParentIsAFile", "file/list.rtf", "Cannot create",
                                     "Not a directory"},
                      FailedSaveCase{"TargetIsADirectory", "directory.rtf", "Cannot save",
                                     "it is a directory, not a regular file"}),
    [](const auto& row) { return std::string(row.param.name); });

#ifndef _WIN32
// Caps the size of files this process may write, as a full disk would, and
// lets a write past the cap fail with EFBIG instead of raising SIGXFSZ.
class FileSizeCap {
  public:
    // Lowers only the soft limit rlim_cur, so the destructor may raise it back. SIGXFSZ is ignored
    // first, so a write past the cap returns EFBIG instead of ending the process.
    explicit FileSizeCap(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_limit_);
        saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_limit_;
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    // Not copyable, so the saved limit and handler are restored exactly once.
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;
    ~FileSizeCap() {
        ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
        ::signal(SIGXFSZ, saved_handler_);
    }

  private:
    // The file size limit and SIGXFSZ handler in force before the cap; the destructor puts both
    // back.
    rlimit saved_limit_{};
    void (*saved_handler_)(int) = nullptr;
};

#endif

TEST(ListFileWriter, AWriteThatFailsKeepsTheOldFile) {
    SKIP_ON_WINDOWS("file size limit (setrlimit)");
#ifndef _WIN32
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    const std::string old_contents = render_list_rtf(list_of({"100", "500"}));
    write_file(path, old_contents);
    PositionList long_list;
    // 10,000 numbers up to 9,999,000, each with its \par and CR LF, render to far more than the
    // 4096-byte cap.
    for (int i = 0; i < 10'000; ++i) {
        long_list.append_number(i * 1000);
    }

    std::string message;
    {
        // The cap ends with this scope, before the checks read files and before the scratch
        // directory is removed.
        FileSizeCap cap(4096);
        message = error_message_of([&] { write_list_file(path, long_list); });
    }
    EXPECT_EQ(message, "Cannot write '" + path + "': File too large");
    EXPECT_EQ(test_files::read_file(path), old_contents);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"});
#endif
}

// More than one block of the writer, so that a save spans several writes.
PositionList long_list() {
    PositionList list;
    for (std::int64_t i = 0; i < 200'000; ++i) {
        // Values go up to 199,999 * 4099 = 819,795,901. Most lines are nine digits plus the six
        // bytes of \par and CR LF, so the document runs well past 1,500,000 bytes.
        list.append_number(i * 4099);
    }
    return list;
}

#ifndef _WIN32
mode_t permissions_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Masking with 07777 drops the file-type bits, leaving the permission, setuid, setgid and
    // sticky bits that chmod sets.
    return info.st_mode & 07777;
}
#endif

TEST(ListFileWriter, SavesThroughASymbolicLinkAndKeepsIt) {
    ScratchDirectory scratch;
    std::filesystem::create_directory(scratch.path("lists"));
    write_file(scratch.path("lists/real.rtf"), "an older list\r\n");
    if (!test_support::make_special_file(test_support::SpecialFile::symlink_to_file,
                                         scratch.path("relative.rtf"), "lists/real.rtf")) {
        GTEST_SKIP() << "this system makes no symbolic links here (wine makes none)";
    }
    // chain.rtf links to relative.rtf, which links on to lists/real.rtf. dangling.rtf names
    // lists/new.rtf, which does not exist yet. Relative targets resolve against the scratch
    // directory holding the links.
    std::filesystem::create_symlink(scratch.path("relative.rtf"), scratch.path("chain.rtf"));
    std::filesystem::create_symlink("lists/new.rtf", scratch.path("dangling.rtf"));
    const PositionList list = list_of({"0", "12"});

    for (const char* link : {"relative.rtf", "chain.rtf"}) {
        SCOPED_TRACE(link);
        // Each round starts from a fresh old file, so its check sees only this round's save.
        std::filesystem::remove(scratch.path("lists/real.rtf"));
        write_file(scratch.path("lists/real.rtf"), "an older list\r\n");
        write_list_file(scratch.path(link), list);
        // The link itself must still be a link; the new content goes to the file at the end of the
        // chain.
        EXPECT_TRUE(std::filesystem::is_symlink(scratch.path(link)));
        EXPECT_EQ(test_files::read_file(scratch.path("lists/real.rtf")), render_list_rtf(list));
    }
    // Saving through the dangling link creates the file the link names.
    write_list_file(scratch.path("dangling.rtf"), list);
    EXPECT_EQ(test_files::read_file(scratch.path("lists/new.rtf")), render_list_rtf(list));
    EXPECT_EQ(scratch.names(),
              (std::vector<std::string>{"chain.rtf", "dangling.rtf", "lists", "relative.rtf"}));
}

TEST(ListFileWriter, KeepsThePermissionsOfTheListItReplaces) {
    SKIP_ON_WINDOWS("permission bits (chmod, umask)");
#ifndef _WIN32
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    // Even the read-only mode 0444 is replaced and keeps its mode.
    for (const mode_t mode : {0600, 0640, 0444}) {
        SCOPED_TRACE(mode);
        write_file(path, "an older list\r\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        write_list_file(path, list_of({"7"}));
        EXPECT_EQ(permissions_of(path), mode);
        std::filesystem::remove(path);
    }
    // A new list gets what any new file gets.
    const mode_t mask = ::umask(022);
    write_list_file(path, list_of({"7"}));
    ::umask(mask);
    EXPECT_EQ(permissions_of(path), 0644);
#endif
}

#ifndef _WIN32
struct Owner {
    uid_t user;
    gid_t group;
    // The defaulted == lets EXPECT_EQ compare user and group in one check.
    bool operator==(const Owner&) const = default;
};
#endif

#ifndef _WIN32
Owner owner_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_uid, info.st_gid};
}
#endif

TEST(ListFileWriter, KeepsTheOwnerAndGroupOfTheListItReplaces) {
    SKIP_ON_WINDOWS("owners and groups (chown)");
#ifndef _WIN32
    // Giving a file to another user needs root, so other users skip this test.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may save a list that another user owns";
    }
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    write_file(path, "an older list\r\n");
    const Owner other{12345, 23456};
    ASSERT_EQ(::chown(path.c_str(), other.user, other.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    write_list_file(path, list_of({"7"}));
    EXPECT_EQ(owner_of(path), other);
    EXPECT_EQ(permissions_of(path), 0640);
#endif
}

TEST(ListFileWriter, WhereTheOwnerCannotBeKeptThePermissionsStill) {
    SKIP_ON_WINDOWS("owners and groups (chown)");
#ifndef _WIN32
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    write_file(path, "an older list\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    test_support::FaultySystemCalls calls;
    // EPERM from chown is tolerated. The list is saved under the caller's effective user and group
    // and still gets mode 0604.
    calls.chown_failure = EPERM;
    ReplacedSystemCalls replaced(calls);
    write_list_file(path, list_of({"7"}));
    EXPECT_EQ(owner_of(path), (Owner{::geteuid(), ::getegid()}));
    EXPECT_EQ(permissions_of(path), 0604);
    EXPECT_EQ(test_files::read_file(path), render_list_rtf(list_of({"7"})));
    // Any other failure is one.
    calls.chown_failure = EIO;
    // EIO from chown fails the save at the create step, and the previous save's content stays.
    EXPECT_EQ(error_message_of([&] { write_list_file(path, list_of({"8"})); }),
              "Cannot create '" + path + "': Input/output error");
    EXPECT_EQ(test_files::read_file(path), render_list_rtf(list_of({"7"})));
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"});
#endif
}

TEST(ListFileWriter, RefusesToReplaceWhatIsNoRegularFile) {
    SKIP_ON_WINDOWS("FIFOs");
    ScratchDirectory scratch;
    const std::string fifo = scratch.path("list.rtf");
    ASSERT_TRUE(make_special_file(test_support::SpecialFile::fifo, fifo));
    EXPECT_EQ(error_message_of([&] { write_list_file(fifo, list_of({"7"})); }),
              "Cannot save '" + fifo + "': it is a FIFO, not a regular file");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"});
}

// A kill before commit() leaves no trace: the new list was never named.
TEST(ListFileWriter, AKilledSaveLeavesTheOldListAndNothingElse) {
    SKIP_ON_WINDOWS("fork or SIGKILL");
#ifndef _WIN32
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    write_file(path, "an older list\r\n");
    // run_in_child runs the lambda in a child process. SIGKILL ends it mid-save, so neither commit
    // nor any destructor runs.
    const auto outcome = test_support::run_in_child([&] {
        ListFileWriter writer(path);
        for (std::int64_t i = 0; i < 1'000'000; ++i) {
            writer.append_number(i);
        }
        ::raise(SIGKILL);
    });
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGKILL);
    EXPECT_EQ(test_files::read_file(path), "an older list\r\n");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"});
#endif
}

TEST(ListFileWriter, AFileSizeLimitFailsTheSaveInsteadOfKillingTheProgram) {
    SKIP_ON_WINDOWS("file size limit (setrlimit) or fork");
#ifndef _WIN32
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    const auto outcome = test_support::run_in_child([&] {
        // The default action of SIGXFSZ ends the process, so a normal exit shows that the save
        // itself kept the signal from killing it.
        std::signal(SIGXFSZ, SIG_DFL);
        // Soft and hard limits of 100,000 bytes, far below long_list's rendered size.
        const rlimit limit{100'000, 100'000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            // A failure here yields a different message from the one expected, so the test fails
            // rather than passing without a cap.
            throw Error("no limit");
        }
        write_list_file(path, long_list());
    });
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
    EXPECT_EQ(outcome.message, "Cannot write '" + path + "': File too large");
    // Not even the new list's name may be left behind in the scratch directory.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{});
#endif
}

TEST(ListFileWriter, InterruptedAndShortWritesStillSaveTheWholeList) {
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    const PositionList list = long_list();
    test_support::FaultySystemCalls calls;
    // Writes are interrupted and cut short, with the end of writes set at the largest 64-bit value
    // so no write runs out of room. The whole list must still land.
    calls.interrupt = true;
    calls.writes_end_at = std::numeric_limits<std::uint64_t>::max();
    {
        const ReplacedSystemCalls replaced(calls);
        write_list_file(path, list);
    }
    EXPECT_EQ(test_files::read_file(path), render_list_rtf(list));
}

// One injected fault: set_up adjusts the faulty calls, and step and reason make up the expected
// message.
struct SaveFaultCase {
    const char* name;
    void (*set_up)(test_support::FaultySystemCalls&);
    const char* step;
    const char* reason;
};

void PrintTo(const SaveFaultCase& c, std::ostream* out) {
    *out << c.name;
}

// Each fault once where the file system makes unnamed files, once where the
// new list is a named file beside the old one.
class ListFileWriterFaultTest : public ::testing::TestWithParam<std::tuple<SaveFaultCase, bool>> {};

TEST_P(ListFileWriterFaultTest, KeepsTheOldListWholeAndLeavesNothing) {
    const auto& [c, unnamed] = GetParam();
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    const std::string old_contents = render_list_rtf(list_of({"100", "500"}));
    write_file(path, old_contents);
    const PositionList list = long_list();

    test_support::FaultySystemCalls calls;
    // When the bool parameter is false, the faulty calls refuse unnamed files, so the save must
    // write a named file beside the old one.
    calls.refuse_unnamed_files = !unnamed;
    c.set_up(calls);
    std::string message;
    {
        const ReplacedSystemCalls replaced(calls);
        message = error_message_of([&] { write_list_file(path, list); });
    }
    EXPECT_EQ(message, std::string(c.step) + " '" + path + "': " + c.reason);
    EXPECT_EQ(test_files::read_file(path), old_contents);
    // The old list is whole and no other file remains, whichever way the new list was being
    // written.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"});
}

// Combine with Bool gives eight tests, named for example FlushFailsUnnamed or RenameFailsNamed.
// FileTooLarge fails at byte 10, inside the first block, while FullDiskAtAGivenByte fails after
// part of the list is on disk.
INSTANTIATE_TEST_SUITE_P(
    Faults, ListFileWriterFaultTest,
    ::testing::Combine(
        ::testing::Values(
            // Past the first block, so that part of the list is on disk.
            SaveFaultCase{"FullDiskAtAGivenByte",
                          [](auto& calls) { calls.writes_end_at = 1'500'000; }, "Cannot write",
                          "No space left on device"},
            SaveFaultCase{"FileTooLarge",
                          [](auto& calls) {
                              calls.writes_end_at = 10;
                              calls.write_failure = EFBIG;
                          },
                          "Cannot write", "File too large"},
            SaveFaultCase{"FlushFails", [](auto& calls) { calls.fsync_failure = EIO; },
                          "Cannot flush", "Input/output error"},
            SaveFaultCase{"RenameFails", [](auto& calls) { calls.rename_failure = EIO; },
                          "Cannot save", "Input/output error"}),
        ::testing::Bool()),
    [](const auto& row) {
        return std::string(std::get<0>(row.param).name) +
               (std::get<1>(row.param) ? "Unnamed" : "Named");
    });

TEST(ListFileWriter, ALinkThatFailsKeepsTheOldListWholeAndLeavesNothing) {
    SKIP_ON_WINDOWS("unnamed files (O_TMPFILE), so a save links none");
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.rtf");
    write_file(path, "an older list\r\n");
    test_support::FaultySystemCalls calls;
    // The link step fails with ENOSPC. It must be reported as a failed save, with the old list
    // kept.
    calls.link_failure = ENOSPC;
    std::string message;
    {
        const ReplacedSystemCalls replaced(calls);
        message = error_message_of([&] { write_list_file(path, long_list()); });
    }
    EXPECT_EQ(message, "Cannot save '" + path + "': No space left on device");
    EXPECT_EQ(test_files::read_file(path), "an older list\r\n");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"});
}

}  // namespace
}  // namespace carving
