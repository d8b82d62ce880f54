// A program of its own: the handlers that remove temporary files are
// installed once a process, with the first file made under a temporary name,
// so each test makes its files only in a child, which starts without them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

#include "carving/files/error.h"
#include "carving/files/system_calls.h"
#include "carving/lists/list_file_writer.h"
#include "child_process.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "test_files.h"

namespace carving {
namespace {

using test_files::ScratchDirectory;
using test_support::run_in_child;

constexpr const char* kOldList = "an older list\r\n";

// A list being saved where no unnamed file can be made, so that it stands
// under a temporary name beside the old one while it is written.
struct SaveUnderWay {
    explicit SaveUnderWay(const ScratchDirectory& scratch)
        : calls(refusing_unnamed_files()), replaced(calls), writer(scratch.path("list.rtf")) {
        writer.append_number(100);
        if (scratch.names().size() != 2) {
            throw Error("the new list has no temporary name");
        }
    }
    static test_support::FaultySystemCalls refusing_unnamed_files() {
        test_support::FaultySystemCalls refusing;
        refusing.refuse_unnamed_files = true;
        return refusing;
    }
    test_support::FaultySystemCalls calls;
    ReplacedSystemCalls replaced;
    ListFileWriter writer;
};

class RemovedOnSignalTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { test_files::write_file(scratch.path("list.rtf"), kOldList); }
    void expect_only_the_old_list() const {
        EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"});
        EXPECT_EQ(test_files::read_file(scratch.path("list.rtf")), kOldList);
    }
    ScratchDirectory scratch;
};

TEST_P(RemovedOnSignalTest, TheSignalRemovesTheTemporaryFileAndEndsTheProcess) {
    const int signal = GetParam();
    const auto outcome = run_in_child([&] {
        SaveUnderWay save(scratch);
        ::kill(::getpid(), signal);
    });
    EXPECT_EQ(outcome.message, "");
    EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == signal)
        << "status " << outcome.status;
    expect_only_the_old_list();
}

std::sig_atomic_t g_handled = 0;

void count_signal(int) {
    g_handled = g_handled + 1;
}

TEST_P(RemovedOnSignalTest, AHandlerThereBeforeStillRuns) {
    const int signal = GetParam();
    const auto outcome = run_in_child([&] {
        std::signal(signal, &count_signal);
        SaveUnderWay save(scratch);
        ::kill(::getpid(), signal);
        if (g_handled != 1) {
            throw Error("the handler ran " + std::to_string(g_handled) + " times");
        }
        // The new list is gone, so the save fails and the old list stays.
        save.writer.commit();
    });
    EXPECT_EQ(outcome.message.substr(0, outcome.message.find("':")),
              "Cannot save '" + scratch.path("list.rtf"));
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
    expect_only_the_old_list();
}

TEST_P(RemovedOnSignalTest, AnIgnoredSignalStaysIgnored) {
    const int signal = GetParam();
    const auto outcome = run_in_child([&] {
        std::signal(signal, SIG_IGN);
        SaveUnderWay save(scratch);
        ::kill(::getpid(), signal);
        save.writer.commit();
    });
    EXPECT_EQ(outcome.message, "no error");
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"list.rtf"});
    EXPECT_NE(test_files::read_file(scratch.path("list.rtf")), kOldList);
}

INSTANTIATE_TEST_SUITE_P(Signals, RemovedOnSignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const auto& row) { return std::string(sigabbrev_np(row.param)); });

}  // namespace
}  // namespace carving
