#include "carving/pieces/piece_cut.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "carving/files/error.h"
#include "carving/files/system_calls.h"
#include "carving/pieces/piece_range.h"
#ifdef _WIN32
#include "test_child_windows.h"
#else
#include "child_process.h"
#endif
#include "faulty_system_calls.h"
#include "list_file_test_support.h"
#include "loop_device.h"
#include "special_files.h"
#include "system_words.h"
#include "test_files.h"
#include "windows_skips.h"

namespace carving {
namespace {

using test_support::error_message_of;
using test_support::FaultySystemCalls;
using test_support::make_special_file;
using test_support::SpecialFile;

namespace fs = std::filesystem;

constexpr std::size_t kDataSize = 200'000;
#ifdef _WIN32
constexpr bool kKernelCopies = false;
#else
constexpr bool kKernelCopies = true;
#endif

using test_files::read_file;
using test_files::write_file;

// Bytes that differ from their neighbours, so a copy from a wrong offset or a
// block written twice shows.
std::string random_bytes(std::size_t size) {
    std::mt19937 generator(20260101);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// One's inputs as typed into the window's fields.
struct PieceRequest {
    std::string data_file;
    std::string start_text;
    std::string end_text;
    std::string prefix;
    std::string extension;
    std::string list_file = {};
    bool makes_folders = false;  // as the command line's pieces do
};

PieceTarget target_of(const PieceRequest& request) {
    return {.prefix = request.prefix,
            .extension = request.extension,
            .list_file = request.list_file,
            .makes_folders = request.makes_folders};
}

std::string piece_path(const PieceRequest& request) {
    return piece_path(target_of(request), PieceRange{0, 0, request.start_text});
}

// One: the range is read before any file is opened.
PieceCut cut_piece(const PieceRequest& request) {
    const PieceRange range = read_piece_range(request.start_text, request.end_text);
    return cut_piece(open_data_file(request.data_file), range, target_of(request));
}

// A fresh directory holding data.bin, removed afterwards.
class PieceCutTest : public ::testing::Test {
  protected:
    void SetUp() override { write_file(data_path(), data); }

    fs::path data_path() const { return dir / "data.bin"; }
    PieceRequest request(std::string start, std::string end) const {
        return {data_path().string(), std::move(start), std::move(end), (dir / "").string(),
                ".wav"};
    }
    std::vector<std::string> files() const { return scratch.names(); }
    static std::string error_of(const PieceRequest& piece) {
        return error_message_of([&] { cut_piece(piece); });
    }

    test_support::ScratchDirectory scratch;
    const fs::path dir{scratch.path("")};
    const std::string data = random_bytes(kDataSize);
};

struct RangeCase {
    const char* name;
    const char* start;
    const char* end;
    const char* prefix;  // inside the directory
    const char* piece;   // the file expected there
    std::size_t from;    // the bytes expected
    std::size_t to;
    std::uint64_t length;  // Adress 2 - Adress 1
    friend void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }
};

class PieceCutRange : public PieceCutTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PieceCutRange, CopiesTheRangeIntoTheNamedPiece) {
    const RangeCase& c = GetParam();
    PieceRequest piece = request(c.start, c.end);
    piece.prefix = (dir / c.prefix).string();
    write_file(dir / c.piece, "an older piece, longer than some of the new ones");

    const PieceCut cut = cut_piece(piece);
    EXPECT_EQ(cut.path, (dir / c.piece).string());
    EXPECT_EQ(cut.bytes_copied, c.to - c.from);
    EXPECT_EQ(cut.range_length, c.length);
    EXPECT_EQ(read_file(dir / c.piece), data.substr(c.from, c.to - c.from));
    EXPECT_EQ(read_file(data_path()), data);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PieceCutRange,
    ::testing::Values(
        RangeCase{"EmptyWhenBothAddressesAgree", "500", "500", "", "500.wav", 500, 500, 0},
        // One full block of the buffer, then a block of a single byte.
        RangeCase{"OneBytePastTheBuffer", "100", "65637", "", "100.wav", 100, 100 + 65'537, 65'537},
        RangeCase{"WholeFile", "0", "200000", "", "0.wav", 0, kDataSize, kDataSize},
        RangeCase{"EmptyWhenStartingAtTheEnd", "200000", "200010", "", "200000.wav", kDataSize,
                  kDataSize, 10},
        RangeCase{"EmptyWhenStartingPastTheEnd", "300000", "300010", "", "300000.wav", kDataSize,
                  kDataSize, 10},
        // 16 TiB: past the largest file of ext4 with 4 KiB blocks, where a
        // seek there fails.
        RangeCase{"EmptyWhenStartingFarPastTheEnd", "17592186044416", "17592186044416", "",
                  "17592186044416.wav", kDataSize, kDataSize, 0},
        RangeCase{"EmptyWhenStartingAtTheLargestAddress", "9223372036854775807",
                  "9223372036854775807", "", "9223372036854775807.wav", kDataSize, kDataSize, 0},
        RangeCase{"UpToTheEndWhenEndingPastIt", "199990", "300000", "", "199990.wav", 199'990,
                  kDataSize, 100'010},
        RangeCase{"UpToTheEndOfAFarRange", "199990", "9223372036854775807", "", "199990.wav",
                  199'990, kDataSize, 9223372036854775807 - 199'990},
        RangeCase{"HexStartNamedAsTyped", "$64", "110", "", "$64.wav", 100, 110, 10},
        RangeCase{"LeadingSpacesKeptInTheName", "  7", "9", "", "  7.wav", 7, 9, 2},
        RangeCase{"PrefixWithoutSeparator", "100", "110", "out", "out100.wav", 100, 110, 10}),
    [](const auto& row) { return std::string(row.param.name); });

struct RefusalCase {
    const char* name;
    const char* start;
    const char* end;
    const char* message;
    friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

class PieceCutRefusal : public PieceCutTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PieceCutRefusal, CreatesNoPieceAndKeepsAnExistingOne) {
    const RefusalCase& c = GetParam();
    const PieceRequest piece = request(c.start, c.end);

    EXPECT_EQ(error_of(piece), c.message);
    EXPECT_EQ(files(), std::vector<std::string>{"data.bin"});

    write_file(piece_path(piece), "kept");
    EXPECT_EQ(error_of(piece), c.message);
    EXPECT_EQ(read_file(piece_path(piece)), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PieceCutRefusal,
    ::testing::Values(
        RefusalCase{"StartNotAnInteger", "12x", "20",
                    "Adress 1: '12x' is not a valid integer value"},
        RefusalCase{"StartEmpty", "", "20", "Adress 1: '' is not a valid integer value"},
        RefusalCase{"EndNotAnInteger", "10", "2 0", "Adress 2: '2 0' is not a valid integer value"},
        RefusalCase{"StartNegative", "-5", "20", "Adress 1 (-5) lies before the start of the file"},
        RefusalCase{"StartNegativeAsHexPattern", "$FFFFFFFF", "20",
                    "Adress 1 (-1) lies before the start of the file"},
        RefusalCase{"EndBeforeStart", "100", "50", "Adress 2 (50) lies before Adress 1 (100)"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PieceCutTest, RefusesToCutIntoTheDataFileHoweverSpelled) {
    fs::create_directory(dir / "x");
    std::vector<const char*> prefixes = {"x/../x/", "./x/"};
    std::error_code no_link;
    fs::create_directory_symlink(dir / "x", dir / "link", no_link);
    if (!no_link && fs::is_symlink(dir / "link")) {  // wine makes no links
        prefixes.push_back("link/");
    }
    const fs::path data_file = dir / "x" / "100.wav";
    write_file(data_file, data);

    for (const char* prefix : prefixes) {
        SCOPED_TRACE(prefix);
        PieceRequest piece = request("100", "200");
        piece.data_file = data_file.string();
        piece.prefix = (dir / prefix).string();
        EXPECT_EQ(error_of(piece), "Cannot cut into '" + piece_path(piece) +
                                       "': it is the data file '" + data_file.string() +
                                       "' itself");
        EXPECT_EQ(read_file(data_file), data);
    }
}

struct SpecialFileCase {
    const char* name;
    SpecialFile kind;
    const char* what;  // what the message says the file is
    friend void PrintTo(const SpecialFileCase& c, std::ostream* out) { *out << c.name; }
};

const auto kNotRegularFiles = ::testing::Values(
    SpecialFileCase{"Fifo", SpecialFile::fifo, "a FIFO"},
    SpecialFileCase{"Socket", SpecialFile::socket, "a socket"},
    SpecialFileCase{"Directory", SpecialFile::directory, "a directory"},
    SpecialFileCase{"CharacterDevice", SpecialFile::character_device, "a character device"});

class PieceCutSpecialFile : public PieceCutTest,
                            public ::testing::WithParamInterface<SpecialFileCase> {};

// None of these may block, and a FIFO without a writer would block an open
// that waits for one.
TEST_P(PieceCutSpecialFile, AsTheDataFileIsRefusedBeforeAPieceIsCreated) {
    const SpecialFileCase& c = GetParam();
    const fs::path special = dir / "special";
    if (!make_special_file(c.kind, special)) {
        GTEST_SKIP() << "cannot make " << c.what << " here (devices need root)";
    }
    PieceRequest piece = request("0", "10");
    piece.data_file = special.string();
    EXPECT_EQ(error_of(piece), "Cannot open '" + special.string() + "': it is " + c.what +
                                   ", not a regular file or a block device");
    EXPECT_EQ(files(), (std::vector<std::string>{"data.bin", "special"}));
}

TEST_P(PieceCutSpecialFile, AtThePiecePathIsRefusedAndNothingIsWritten) {
    const SpecialFileCase& c = GetParam();
    const PieceRequest piece = request("0", "10");
    if (!make_special_file(c.kind, piece_path(piece))) {
        GTEST_SKIP() << "cannot make " << c.what << " here (devices need root)";
    }
    EXPECT_EQ(error_of(piece), "Cannot create '" + piece_path(piece) + "': it is " + c.what +
                                   ", not a regular file");
    EXPECT_EQ(files(), (std::vector<std::string>{"0.wav", "data.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PieceCutSpecialFile, kNotRegularFiles,
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PieceCutTest, ASymbolicLinkAtThePiecePathIsNotFollowed) {
    fs::create_directory(dir / "out");
    write_file(dir / "victim", "notes");
    for (const char* target : {"../victim", "../nowhere"}) {
        SCOPED_TRACE(target);
        PieceRequest piece = request("0", "4");
        piece.prefix = (dir / "out" / "").string();
        if (!make_special_file(SpecialFile::symlink_to_file, piece_path(piece), target)) {
            GTEST_SKIP() << "this system makes no symbolic links here (wine makes none)";
        }
        EXPECT_EQ(error_of(piece), "Cannot create '" + piece_path(piece) +
                                       "': it is a symbolic link, not a regular file");
        EXPECT_EQ(fs::read_symlink(piece_path(piece)), target);
        fs::remove(piece_path(piece));
    }
    EXPECT_EQ(read_file(dir / "victim"), "notes");
    EXPECT_EQ(files(), (std::vector<std::string>{"data.bin", "out", "victim"}));
}

// An older file at the piece path gives the piece its permission bits, and
// its owner and group where this process may give them (root may), whether
// the piece was written unnamed or under a temporary name.
TEST_F(PieceCutTest, APieceKeepsTheModeAndOwnerOfTheFileItReplaces) {
    SKIP_ON_WINDOWS("permission bits and owners (chmod, chown)");
#ifndef _WIN32
    const PieceRequest piece = request("0", "10");
    const bool root = ::geteuid() == 0;
    FaultySystemCalls calls;
    const ReplacedSystemCalls replaced(calls);
    for (const bool unnamed : {true, false}) {
        calls.refuse_unnamed_files = !unnamed;
        for (const mode_t mode : {0600, 0640, 0444}) {
            SCOPED_TRACE(std::to_string(mode) + (unnamed ? " unnamed" : " named"));
            write_file(piece_path(piece), "an older piece");
            ASSERT_EQ(::chmod(piece_path(piece).c_str(), mode), 0);
            if (root) {
                ASSERT_EQ(::chown(piece_path(piece).c_str(), 12345, 23456), 0);
            }
            cut_piece(piece);
            struct stat info {};
            ASSERT_EQ(::stat(piece_path(piece).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, mode);
            EXPECT_EQ(info.st_uid, root ? 12345 : ::geteuid());
            EXPECT_EQ(info.st_gid, root ? 23456 : ::getegid());
            EXPECT_EQ(read_file(piece_path(piece)), data.substr(0, 10));
        }
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"0.wav", "data.bin"}));
#endif
}

TEST_F(PieceCutTest, FileThatCannotBeOpenedEndsBeforeAPieceIsCreated) {
    const fs::path missing = dir / "missing.bin";
    PieceRequest piece = request("0", "10");
    piece.data_file = missing.string();
    EXPECT_EQ(error_of(piece),
              "Cannot open '" + missing.string() + "': " + test_files::missing_file_reason());
    EXPECT_EQ(files(), std::vector<std::string>{"data.bin"});
}

TEST_F(PieceCutTest, RefusesToCutIntoTheListFile) {
    write_file(dir / "0.wav", "0\n10\n");
    fs::create_hard_link(dir / "0.wav", dir / "list.txt");
    PieceRequest piece = request("0", "10");
    piece.list_file = (dir / "list.txt").string();
    EXPECT_EQ(error_of(piece), "Cannot cut into '" + piece_path(piece) +
                                   "': it is the list file '" + piece.list_file + "' itself");
    EXPECT_EQ(read_file(dir / "0.wav"), "0\n10\n");

    piece.list_file = (dir / "missing.txt").string();  // no such file: nothing to keep
    EXPECT_EQ(cut_piece(piece).bytes_copied, 10U);
}

TEST_F(PieceCutTest, CutsFromABlockDevice) {
    // A loop device over a copy of the data padded to whole sectors.
    std::string image = data;
    image.resize((data.size() + 511) / 512 * 512, '\x5A');
    write_file(dir / "image", image);
    const test_files::LoopDevice device((dir / "image").string());
    if (device.path().empty()) {
        GTEST_SKIP() << device.reason();
    }
    PieceRequest piece = request("1000", "300000");
    piece.data_file = device.path();
    const PieceCut cut = cut_piece(piece);
    EXPECT_EQ(cut.bytes_copied, image.size() - 1000);
    EXPECT_EQ(read_file(piece_path(piece)), image.substr(1000));
}

// Faults the system may report part-way; the piece must hold exactly what was
// copied, whichever way the copy goes (inside the kernel or through the buffer).
struct FaultCase {
    const char* name;
    void (*set_up)(FaultySystemCalls&);
    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class PieceCutFault : public PieceCutTest, public ::testing::WithParamInterface<FaultCase> {
  protected:
    FaultySystemCalls calls;
    ReplacedSystemCalls replaced{calls};
};

TEST_P(PieceCutFault, ShortAndInterruptedCallsStillCopyEveryByte) {
    GetParam().set_up(calls);
    calls.most_per_read = 1000;
    calls.interrupt = true;
    const PieceCut cut = cut_piece(request("100", "150100"));
    EXPECT_EQ(cut.bytes_copied, 150'000U);
    EXPECT_EQ(read_file(piece_path(request("100", ""))), data.substr(100, 150'000));
}

// A full disk or a failing disk part-way: the piece takes no name, an older
// file of that name stays as it was, and no temporary file is left.
TEST_P(PieceCutFault, AFailurePartWayLeavesNoPieceAndKeepsAnOlderOne) {
    GetParam().set_up(calls);
    const PieceRequest piece = request("7", "200000");
    for (const auto& [reason, text] :
         {std::pair{ENOSPC, "No space left on device"}, std::pair{EIO, "Input/output error"}}) {
        for (const bool older : {false, true}) {
            SCOPED_TRACE(std::string(text) + (older ? ", older piece" : ""));
            if (older) {
                write_file(piece_path(piece), "kept");
            }
            calls.written = 0;
            calls.writes_end_at = 70'001;
            calls.write_failure = reason;
            // A failing kernel copy cannot tell which side failed but a full
            // disk. Windows has no copy inside the kernel.
            const bool copy_failed = reason == EIO && !calls.refuse_kernel_copy && kKernelCopies;
            EXPECT_EQ(error_of(piece), (copy_failed ? "Cannot copy from '" + data_path().string()
                                                    : "Cannot write '" + piece_path(piece)) +
                                           "': " + text);
            EXPECT_EQ(files(), (older ? std::vector<std::string>{"7.wav", "data.bin"}
                                      : std::vector<std::string>{"data.bin"}));
            if (older) {
                EXPECT_EQ(read_file(piece_path(piece)), "kept");
                fs::remove(piece_path(piece));
            }
        }
    }
}

// Killed part-way by a signal: nothing under the piece's name, nothing left
// beside it, and an older file of that name as it was.
TEST_P(PieceCutFault, AnInterruptPartWayLeavesNoPieceAndKeepsAnOlderOne) {
    SKIP_ON_WINDOWS("fork or SIGINT to interrupt a piece with");
#ifndef _WIN32
    GetParam().set_up(calls);
    const PieceRequest piece = request("7", "200000");
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older piece" : "new piece");
        if (older) {
            write_file(piece_path(piece), "kept");
        }
        calls.written = 0;
        calls.signal_at = 70'001;
        calls.most_per_read = 10'000;
        const auto outcome = test_support::run_in_child([&] { cut_piece(piece); });
        EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGINT);
        EXPECT_EQ(files(), (older ? std::vector<std::string>{"7.wav", "data.bin"}
                                  : std::vector<std::string>{"data.bin"}));
        if (older) {
            EXPECT_EQ(read_file(piece_path(piece)), "kept");
        }
    }
#endif
}

// Ends the process at once, running nothing of it: SIGKILL, or
// TerminateProcess as the task manager ends a program.
[[noreturn]] void kill_this_process() {
#ifdef _WIN32
    ::TerminateProcess(::GetCurrentProcess(), 9);
#else
    ::kill(::getpid(), SIGKILL);
#endif
    std::abort();
}

// Killed part-way, so that no handler runs: nothing under the piece's name,
// and nothing at all but where the piece was made under a temporary name,
// which only a handler could have removed.
TEST_P(PieceCutFault, AKillPartWayLeavesNoPiece) {
    GetParam().set_up(calls);
    PieceRequest piece = request("7", "200000");
    calls.signal_at = 70'001;
    calls.most_per_read = 10'000;
    calls.instead_of_signal = kill_this_process;
#ifdef _WIN32
    if (const auto parents = test_support::test_child_folder()) {
        piece.prefix = (*parents / "").string();
        cut_piece(piece);
        return;
    }
    EXPECT_EQ(test_support::run_this_test_in_child(dir), 9U);
#else
    const auto outcome = test_support::run_in_child([&] { cut_piece(piece); });
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGKILL);
#endif
    std::vector<std::string> left = files();
    if (calls.refuse_unnamed_files) {
        std::erase_if(left, [](const std::string& name) { return name.starts_with(".7.wav."); });
    }
    EXPECT_EQ(left, std::vector<std::string>{"data.bin"});
}

const auto kCopies = ::testing::Values(
    FaultCase{"InTheKernel", [](FaultySystemCalls&) {}},
    FaultCase{"ThroughTheBuffer", [](FaultySystemCalls& c) { c.refuse_kernel_copy = true; }},
    FaultCase{"UnderATemporaryName", [](FaultySystemCalls& c) { c.refuse_unnamed_files = true; }});

INSTANTIATE_TEST_SUITE_P(Copies, PieceCutFault, kCopies,
                         [](const auto& row) { return std::string(row.param.name); });

// Two pieces of one name in the making at once, as a batch's threads may
// have them (a list that holds a position twice): named in order, the later
// one stands, and nothing else is left.
TEST_F(PieceCutTest, TwoPiecesOfOneNameMadeAtOnceLeaveTheLater) {
    const FileDescriptor file = open_data_file(data_path().string());
    const PieceCutter cutter(file, target_of(request("0", "")));
    WrittenPiece first = cutter.write({10, 20, "5"});
    WrittenPiece second = cutter.write({30, 50, "5"});
    cutter.name(std::move(first));
    cutter.name(std::move(second));
    EXPECT_EQ(read_file(dir / "5.wav"), data.substr(30, 20));
    EXPECT_EQ(files(), (std::vector<std::string>{"5.wav", "data.bin"}));
}

TEST_F(PieceCutTest, PieceThatCannotBeCreatedIsNamed) {
    PieceRequest piece = request("0", "10");
    piece.prefix = (dir / "no" / "such" / "").string();
    EXPECT_EQ(error_of(piece),
              "Cannot create '" + piece_path(piece) + "': " + test_files::missing_path_reason());
}

TEST_F(PieceCutTest, FullDiskPartWayNamesThePieceAndLeavesNoFile) {
    SKIP_ON_WINDOWS("file size limit (setrlimit) or fork");
#ifndef _WIN32
    // The file size limit stands in for a full disk. Its signal keeps its
    // default action, which would kill the program were it not ignored.
    constexpr rlim_t kLimit = 100'000;
    const PieceRequest piece = request("0", "200000");
    const auto outcome = test_support::run_in_child([&] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{kLimit, kLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            throw Error("no limit");
        }
        cut_piece(piece);
    });
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
    EXPECT_EQ(outcome.message, "Cannot write '" + piece_path(piece) + "': File too large");
    EXPECT_EQ(files(), std::vector<std::string>{"data.bin"});
    EXPECT_EQ(read_file(data_path()), data);
#endif
}

// The command line's pieces: the folders the prefix names are made at the
// first piece, and what goes there is refused as in any folder.
TEST_F(PieceCutTest, MakesTheFoldersOfThePrefix) {
    PieceRequest piece = request("0", "10");
    piece.prefix = (dir / "out" / "sub" / "x-").string();
    piece.makes_folders = true;
    const FileDescriptor data_file = open_data_file(piece.data_file);
    const PieceCutter cutter(data_file, target_of(piece));
    const fs::path folder = dir / "out" / "sub";
    EXPECT_EQ(cutter.cut(read_piece_range("0", "10")).path, (folder / "x-0.wav").string());
    EXPECT_EQ(read_file(folder / "x-0.wav"), data.substr(0, 10));
    EXPECT_EQ(files(), (std::vector<std::string>{"data.bin", "out"}));
    fs::create_hard_link(data_path(), folder / "x-20.wav");
    EXPECT_EQ(error_message_of([&] { cutter.cut(read_piece_range("20", "30")); }),
              "Cannot cut into '" + (folder / "x-20.wav").string() + "': it is the data file '" +
                  data_path().string() + "' itself");
    EXPECT_EQ(read_file(data_path()), data);
}

// A kind's folder is made inside the prefix's folder, named after the
// prefix's last part; a link at its name sends nothing elsewhere.
TEST_F(PieceCutTest, AKindsFolderIsMadeInsideThePrefixsAndALinkThereIsRefused) {
    const FileDescriptor data_file = open_data_file(data_path().string());
    const auto target = [&](const char* prefix) {
        return PieceTarget{.prefix = (dir / "out" / prefix).string(),
                           .extension = ".wav",
                           .planned = true,
                           .makes_folders = true,
                           .kind_folder = "wav"};
    };
    const PieceCutter cutter(data_file, target("x-"));
    EXPECT_EQ(cutter.cut(read_piece_range("0", "10")).path,
              (dir / "out" / "x-wav" / "0.wav").string());
    EXPECT_EQ(read_file(dir / "out" / "x-wav" / "0.wav"), data.substr(0, 10));
    fs::create_directory(dir / "elsewhere");
    if (!make_special_file(SpecialFile::symlink_to_file, (dir / "out" / "y-wav").string(),
                           "../elsewhere")) {
        GTEST_SKIP() << "this system makes no symbolic links here (wine makes none)";
    }
    EXPECT_EQ(error_message_of(
                  [&] { PieceCutter(data_file, target("y-")).cut(read_piece_range("0", "10")); }),
              "Cannot create the folder '" + (dir / "out" / "y-wav").string() +
                  "': it is a symbolic link, not a directory");
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

// Once made, the folder keeps the pieces: a link put in its place later
// sends none elsewhere. (Windows finds a folder's files by its path.)
TEST_F(PieceCutTest, PiecesGoIntoTheFolderMadeWhateverTakesItsName) {
    SKIP_ON_WINDOWS("folders held open by a descriptor alone");
    PieceRequest piece = request("0", "10");
    piece.prefix = (dir / "out" / "").string();
    piece.makes_folders = true;
    const FileDescriptor data_file = open_data_file(piece.data_file);
    const PieceCutter cutter(data_file, target_of(piece));
    cutter.cut(read_piece_range("0", "10"));
    fs::rename(dir / "out", dir / "moved");
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "out");
    cutter.cut(read_piece_range("10", "20"));
    EXPECT_EQ(read_file(dir / "moved/10.wav"), data.substr(10, 10));
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST_F(PieceCutTest, ARangeEndingBeforeItStartsIsACallersMistake) {
    const FileDescriptor file = open_data_file(data_path().string());
    EXPECT_THROW(cut_piece(file, PieceRange{10, 9, "10"}, target_of(request("", ""))),
                 std::invalid_argument);
    EXPECT_EQ(files(), std::vector<std::string>{"data.bin"});
}

}  // namespace
}  // namespace carving
