#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "carving/file_descriptor.h"
#include "carving/mapped_file.h"
#include "carving/mapping_fault_guard.h"
#include "carving/signature_scan.h"
#include "scratch_directory.h"

namespace carving {
namespace {

// A file in a scratch directory of its own, removed by the destructor.
class TempFile {
  public:
    explicit TempFile(const std::string& bytes) { rewrite(bytes); }

    const std::string& path() const noexcept { return path_; }
    void rewrite(const std::string& bytes) const {
        auto file = FileDescriptor::create_for_writing(path_);
        file.write_all(std::as_bytes(std::span(bytes.data(), bytes.size())));
        file.close();
    }
    // What another program might do while the file is mapped.
    void shrink_to(off_t size) const { ASSERT_EQ(::truncate(path_.c_str(), size), 0); }

  private:
    test_files::ScratchDirectory directory_;
    std::string path_ = directory_.path("data.bin");
};

// A file of two pages, mapped whole, then shrunk to its first page: reading
// the second page of the mapping faults.
struct HalfVanishedMapping {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    TempFile file{std::string(2 * page, 'x')};
    FileDescriptor descriptor =
        FileDescriptor::open_for_reading(file.path(), AcceptedFiles::regular_files);
    std::optional<MappedFile> mapping = MappedFile::try_map(descriptor, 2 * page);

    HalfVanishedMapping() { file.shrink_to(static_cast<off_t>(page)); }
    std::span<const std::byte> bytes() const { return mapping->bytes(); }
    const std::byte* first_page() const { return bytes().data(); }
    const std::byte* lost_page() const { return bytes().data() + page; }
};

void read_one_byte(void* context) noexcept {
    [[maybe_unused]] volatile std::byte byte = *static_cast<const std::byte*>(context);
}

TEST(MappingFaultGuard, ReportsAFaultOnTheGuardedBytesAndRunsOnAfterwards) {
    const HalfVanishedMapping mapped;
    ASSERT_TRUE(mapped.mapping);
    const auto touch = [&](const std::byte* at) {
        return run_guarding_mapping(mapped.bytes(), &read_one_byte, const_cast<std::byte*>(at));
    };
    EXPECT_TRUE(touch(mapped.first_page()));
    EXPECT_FALSE(touch(mapped.lost_page()));
    // A second fault is caught too: the first left SIGBUS unblocked.
    EXPECT_FALSE(touch(mapped.lost_page()));
    EXPECT_TRUE(touch(mapped.first_page()));
}

// A SIGBUS that is not a fault on the guarded bytes must reach whatever
// handled SIGBUS before the guard was first used. Each case runs in a fresh
// process, so that the guard is installed on top of the test's own handler.
[[noreturn]] void exit_42(int) {
    ::_exit(42);
}

// A SIGBUS sent, not raised by a fault, though it names a guarded byte.
void send_sigbus_naming(void* address) noexcept {
    siginfo_t info{};
    info.si_signo = SIGBUS;
    info.si_code = SI_QUEUE;
    info.si_addr = address;
    ::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), ::gettid(), SIGBUS, &info);
}

struct ForeignBusError {
    const char* name;
    std::function<void(const HalfVanishedMapping& mapped)> cause;
};

void PrintTo(const ForeignBusError& c, std::ostream* out) {
    *out << c.name;
}

class MappingFaultGuardDeathTest : public ::testing::TestWithParam<ForeignBusError> {};

TEST_P(MappingFaultGuardDeathTest, GoesToTheHandlerInstalledBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGBUS, &exit_42);
            const HalfVanishedMapping mapped;
            // The first guarded call takes SIGBUS over.
            run_guarding_mapping(mapped.bytes(), &read_one_byte,
                                 const_cast<std::byte*>(mapped.first_page()));
            struct sigaction now {};
            ::sigaction(SIGBUS, nullptr, &now);
            if (now.sa_handler == &exit_42) {
                ::_exit(1);  // not taken over: the case would prove nothing
            }
            GetParam().cause(mapped);
        },
        ::testing::ExitedWithCode(42), "");
}

INSTANTIATE_TEST_SUITE_P(
    Causes, MappingFaultGuardDeathTest,
    ::testing::Values(ForeignBusError{"SentInsideTheGuard",
                                      [](const HalfVanishedMapping& mapped) {
                                          run_guarding_mapping(
                                              mapped.bytes(), &send_sigbus_naming,
                                              const_cast<std::byte*>(mapped.first_page()));
                                      }},
                      ForeignBusError{"FaultOutsideTheGuardedBytes",
                                      [](const HalfVanishedMapping& mapped) {
                                          run_guarding_mapping(
                                              mapped.bytes().first(mapped.page), &read_one_byte,
                                              const_cast<std::byte*>(mapped.lost_page()));
                                      }}),
    [](const auto& test) { return std::string(test.param.name); });

// A previous handler that asked for its own mask and flags gets them when
// the guard passes a SIGBUS on: SA_NODEFER leaves SIGBUS unblocked while it
// runs, its sa_mask blocks SIGUSR1, and SA_RESETHAND makes the next SIGBUS
// meet the default action.
volatile sig_atomic_t g_calls = 0;
volatile sig_atomic_t g_sigbus_blocked = 0;
volatile sig_atomic_t g_sigusr1_blocked = 0;

void record_mask(int) {
    sigset_t now;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
    g_sigbus_blocked = sigismember(&now, SIGBUS);
    g_sigusr1_blocked = sigismember(&now, SIGUSR1);
    g_calls = g_calls + 1;
}

void record_mask_with_info(int signal, siginfo_t*, void*) {
    record_mask(signal);
}

struct PreviousHandler {
    const char* name;
    void (*install)(struct sigaction& action);
};

void PrintTo(const PreviousHandler& c, std::ostream* out) {
    *out << c.name;
}

[[noreturn]] void fail_with(const char* reason) {
    std::fputs(reason, stderr);
    ::_exit(1);
}

class ChainedHandler : public ::testing::TestWithParam<PreviousHandler> {};

TEST_P(ChainedHandler, RunsWithItsOwnMaskAndFlags) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct sigaction previous {};
            GetParam().install(previous);
            previous.sa_flags |= SA_NODEFER | SA_RESETHAND;
            sigemptyset(&previous.sa_mask);
            sigaddset(&previous.sa_mask, SIGUSR1);
            ::sigaction(SIGBUS, &previous, nullptr);
            const HalfVanishedMapping mapped;
            run_guarding_mapping(mapped.bytes(), &read_one_byte,
                                 const_cast<std::byte*>(mapped.first_page()));
            ::raise(SIGBUS);
            if (g_calls != 1) {
                fail_with("the previous handler did not run once");
            }
            if (g_sigbus_blocked != 0) {
                fail_with("SIGBUS was blocked though the handler asked for SA_NODEFER");
            }
            if (g_sigusr1_blocked != 1) {
                fail_with("SIGUSR1, in the handler's sa_mask, was not blocked");
            }
            ::raise(SIGBUS);
            fail_with("a second SIGBUS did not meet the default action (SA_RESETHAND)");
        },
        ::testing::KilledBySignal(SIGBUS), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChainedHandler,
                         ::testing::Values(PreviousHandler{"Plain",
                                                           [](struct sigaction& action) {
                                                               action.sa_handler = &record_mask;
                                                           }},
                                           PreviousHandler{"WithSiginfo",
                                                           [](struct sigaction& action) {
                                                               action.sa_sigaction =
                                                                   &record_mask_with_info;
                                                               action.sa_flags = SA_SIGINFO;
                                                           }}),
                         [](const auto& test) { return std::string(test.param.name); });

// Only the search of a mapped file takes SIGBUS over; a program that scans
// bytes of its own keeps the handler it set.
TEST(SignatureScannerDeathTest, AScanOfHeapBytesLeavesSigbusAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::signal(SIGBUS, &exit_42);
            const std::vector<std::byte> data(4096, std::byte{'A'});
            SignatureScanner scanner(
                data, {std::byte{'A'}, std::byte{'A'}, std::byte{'A'}, std::byte{'A'}});
            std::vector<std::uint64_t> hits(16);
            while (scanner.next(hits) != 0) {
            }
            struct sigaction now {};
            ::sigaction(SIGBUS, nullptr, &now);
            ::_exit(now.sa_handler == &exit_42 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace carving
