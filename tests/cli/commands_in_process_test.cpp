// nareznik-cli's commands run in this process, so that the system calls
// under them can fail where a test says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "byte_fields.h"
#include "carving/carve/carve_kind.h"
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

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// What a command printed and the message of the Error that ended it ("" for
// none), with its system calls replaced by `calls`.
struct Ran {
    std::string out;
    std::string error;
};

template <typename Command>
Ran run_in_process(const test_files::ScratchDirectory& scratch, carving::SystemCalls& calls,
                   Command command) {
    Ran ran;
    {
        const OutputToFile out(scratch.path("out"));
        const carving::ReplacedSystemCalls replaced(calls);
        try {
            command();
        } catch (const carving::Error& failure) {
            ran.error = failure.what();
        }
        command_line::StandardOutput::get().flush();
    }
    ran.out = test_files::read_file(scratch.path("out"));
    return ran;
}

// A RIFF file of 24 bytes at 100,000 and another at 1,500,000 in 2 MiB of
// filler, whose reads fail from 1 MiB on.
class UnreadableBlock : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string bytes(2 * kMiB, 'x');
        const std::string riff =
            "RIFF" + test_files::little(16, 4) + "WAVEfmt " + test_files::little(4, 4) + "abcd";
        bytes.replace(100000, riff.size(), riff);
        bytes.replace(1500000, riff.size(), riff);
        test_files::write_file(data, bytes);
        test_files::write_file(list, "the old list");
        calls.reads_fail_at = kMiB + 100;
    }

    const test_files::ScratchDirectory scratch;
    const std::string data = scratch.path("data.bin");
    const std::string list = scratch.path("list.rtf");
    carving::test_support::FaultySystemCalls calls;
    const std::string failure = "Cannot read '" + data + "' at offset 1048576: Input/output error";
};

// Everything before the block that cannot be read is found and cut first;
// the error names the block; the old list stays, for the command failed.
TEST_F(UnreadableBlock, LosesNothingBeforeIt) {
    command_line::CarveOptions carve;
    carve.data_file = data;
    carve.kinds = {carving::parse_kind("wav")};
    carve.prefix = scratch.path("");
    carve.list_file = list;
    const Ran carved = run_in_process(scratch, calls, [&] { command_line::run_carve(carve); });
    EXPECT_EQ(carved.error, failure);
    EXPECT_EQ(carved.out, scratch.path("100000.wav") + " ok!\n");
    EXPECT_EQ(test_files::read_file(scratch.path("100000.wav")).size(), 24u);
    EXPECT_EQ(test_files::read_file(list), "the old list");

    command_line::FindOptions find;
    find.data_file = data;
    find.kinds = {carving::parse_kind("wav")};
    const Ran found = run_in_process(scratch, calls, [&] { command_line::run_find_kinds(find); });
    EXPECT_EQ(found.error, failure);
    EXPECT_EQ(found.out, "100000\n");
}

// A data file that shrinks while All cuts ends it at the first piece that
// comes out short, which is not written, nor any after it. Pieces are copied
// on several threads at once, so the file shrinks before the first byte is
// copied (the list was planned along the whole file): the first piece is
// still whole, the second short.
TEST(AllCommand, StopsWhenTheDataFileShrinks) {
    const test_files::ScratchDirectory scratch;
    const std::string data = scratch.path("data.bin");
    test_files::write_file(data, std::string(4000, 'd'));
    std::string lines;
    for (int line = 0; line <= 4000; line += 100) {
        lines += std::to_string(line) + "\n";
    }
    test_files::write_file(scratch.path("list.txt"), lines);
    class ShrinksBeforeTheCopy final : public carving::test_support::FaultySystemCalls {
      public:
        explicit ShrinksBeforeTheCopy(std::string path) : path_(std::move(path)) {}
        ssize_t copy_file_range(int in, off_t* in_offset, int out, off_t* out_offset,
                                std::size_t size) override {
            std::call_once(shrunk_, [&] { std::filesystem::resize_file(path_, 150); });
            return FaultySystemCalls::copy_file_range(in, in_offset, out, out_offset, size);
        }
        ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) override {
            std::call_once(shrunk_, [&] { std::filesystem::resize_file(path_, 150); });
            return FaultySystemCalls::pread(fd, buffer, size, offset);
        }

      private:
        std::string path_;
        std::once_flag shrunk_;
    } calls(data);
    command_line::AllOptions all;
    all.cut.data_file = data;
    all.cut.prefix = scratch.path("p-");
    all.list_file = scratch.path("list.txt");
    const Ran cut = run_in_process(scratch, calls, [&] { command_line::run_all(all); });
    EXPECT_EQ(cut.out, scratch.path("p-0.wav") + " ok!\n");
    EXPECT_EQ(cut.error, "Cannot cut '" + scratch.path("p-100.wav") + "': the data file '" + data +
                             "' shrank while it was being cut, and holds 50 of the piece's "
                             "100 bytes");
    EXPECT_FALSE(std::filesystem::exists(scratch.path("p-100.wav")));
    EXPECT_FALSE(std::filesystem::exists(scratch.path("p-200.wav")));
}

// A read that fails at 1 MiB ends find with the offset named, and the
// occurrence at 100,000 has been printed before it.
TEST(FindCommand, AReadThatFailsIsNamedAfterTheHitsBeforeIt) {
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
