// nareznik-cli's find run in this process, so that the system calls under it
// can fail where a test says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "carving/files/error.h"
#include "commands.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "standard_output.h"
#include "test_files.h"

namespace {

// Standard output goes to a file while this object lives.
class OutputToFile {
  public:
    explicit OutputToFile(const std::string& path)
        : saved_(::dup(STDOUT_FILENO)),
          file_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
        EXPECT_GE(file_, 0);
        EXPECT_EQ(::dup2(file_, STDOUT_FILENO), STDOUT_FILENO);
    }
    OutputToFile(const OutputToFile&) = delete;
    OutputToFile& operator=(const OutputToFile&) = delete;
    ~OutputToFile() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        ::close(file_);
    }

  private:
    int saved_;
    int file_;
};

// A read that fails at 1 MiB ends find with the offset named, and the
// occurrence at 100,000 has been printed before it.
TEST(FindCommand, AReadThatFailsIsNamedAfterTheHitsBeforeIt) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    const test_files::ScratchDirectory scratch;
    std::string bytes(2 * kMiB, 'x');
    bytes.replace(100000, 4, "WAVE");
    bytes.replace(1500000, 4, "WAVE");
    const std::string data = scratch.path("data.bin");
    test_files::write_file(data, bytes);
    carving::test_support::FaultySystemCalls calls;
    calls.reads_fail_at = kMiB;
    std::string message;
    {
        const OutputToFile out(scratch.path("out"));
        const carving::ReplacedSystemCalls replaced(calls);
        try {
            command_line::FindOptions options;
            options.data_file = data;
            options.signature = {std::byte{'W'}, std::byte{'A'}, std::byte{'V'}, std::byte{'E'}};
            options.correction = -8;
            command_line::run_find(options);
        } catch (const carving::ReadError& failure) {
            message = failure.what();
        }
        command_line::StandardOutput::get().flush();
    }
    EXPECT_EQ(message, "Cannot read '" + data + "' at offset 1048576: Input/output error");
    EXPECT_EQ(test_files::read_file(scratch.path("out")), "99992\n");
}

}  // namespace
