/*
 * Checks that a PiecePool running cut jobs on several threads calls each job's done in the order
 * the jobs were added and stops at the first failing piece. That failure is reported exactly once
 * to failed and is also the Error caught around the pool. The parameterised test puts folders at
 * chosen pieces' paths so those cuts fail. It then checks the order of done calls, each piece's
 * bytes and how many entries the output folder holds. A second test checks that jobs without a
 * cutter still run their done in their place, with a null cut.
 */
#include "carving/pieces/piece_pool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "carving/pieces/piece_cut.h"
#include "scratch_directory.h"
#include "test_files.h"

namespace carving {
namespace {

namespace fs = std::filesystem;

// Piece i covers bytes [i*100, (i+1)*100) of a 4000-byte file and is named after its start, so
// piece 17 is 1700.wav.
constexpr std::size_t kPieces = 40;
constexpr std::size_t kPiece = 100;

// Bytes that differ from piece to piece, so a piece from a wrong offset shows.
std::string data_bytes() {
    std::string bytes;
    for (std::size_t i = 0; i < kPieces * kPiece; ++i) {
        // Adding the piece index shifts the letters from one piece to the next: byte 0 is 'a', and
        // byte 100 is 'x' where without the shift it would be 'w'.
        bytes.push_back(static_cast<char>('a' + (i / kPiece + i) % 26));
    }
    return bytes;
}

// A batch cut on several threads: the pieces before the first failure whole
// and done in order, that failure reported, no piece after it, whatever
// failed after it too.
struct PoolCase {
    const char* name;
    // Indices of pieces, not byte offsets.
    std::set<std::size_t> failing;  // a folder stands at these pieces' names
    unsigned threads;
    friend void PrintTo(const PoolCase& c, std::ostream* out) { *out << c.name; }
};

class PiecePoolTest : public ::testing::TestWithParam<PoolCase> {
  protected:
    test_files::ScratchDirectory scratch;
};

TEST_P(PiecePoolTest, NamesPiecesInOrderUpToTheFirstFailure) {
    const PoolCase& c = GetParam();
    const std::string bytes = data_bytes();
    const fs::path data_path = scratch.root() / "data.bin";
    test_files::write_file(data_path, bytes);
    const fs::path out = scratch.root() / "out";
    fs::create_directory(out);
    for (const std::size_t failing : c.failing) {
        // For failing piece 17 this makes the folder out/1700.wav, so creating that piece fails.
        fs::create_directory(out / (std::to_string(failing * kPiece) + ".wav"));
    }
    const FileDescriptor data = open_data_file(data_path.string());
    const PieceCutter cutter(data, {.prefix = (out / "").string(), .extension = ".wav"});

    std::vector<std::size_t> done;
    std::vector<std::string> failed;
    std::string thrown;
    try {
        PiecePool pool(c.threads);
        for (std::size_t i = 0; i < kPieces; ++i) {
            const std::string start = std::to_string(i * kPiece);
            pool.add({.cutter = &cutter,
                      .range = {i * kPiece, (i + 1) * kPiece, start},
                      .done =
                          [&, i](const PieceCut* cut) {
                              // Inside the lambda this ASSERT returns only from the callback,
                              // skipping its other checks when cut is null.
                              ASSERT_NE(cut, nullptr);
                              EXPECT_EQ(cut->bytes_copied, kPiece);
                              // Named before its done runs.
                              EXPECT_EQ(test_files::read_file(cut->path),
                                        bytes.substr(i * kPiece, kPiece));
                              done.push_back(i);
                          },
                      .failed = [&](const Error& failure) { failed.push_back(failure.what()); }});
        }
        pool.finish();
    } catch (const Error& failure) {
        thrown = failure.what();
    }

    // std::set is ordered, so begin() is the lowest index: for {9, 10, 30} pieces 0 to 8 are done
    // and none from 9 on.
    const std::size_t first_failing = c.failing.empty() ? kPieces : *c.failing.begin();
    std::vector<std::size_t> expected_done;
    for (std::size_t i = 0; i < first_failing; ++i) {
        expected_done.push_back(i);
    }
    EXPECT_EQ(done, expected_done);
    for (std::size_t i = 0; i < kPieces; ++i) {
        const fs::path piece = out / (std::to_string(i * kPiece) + ".wav");
        if (i < first_failing) {
            EXPECT_EQ(test_files::read_file(piece), bytes.substr(i * kPiece, kPiece)) << i;
        } else if (c.failing.count(i) == 0) {
            EXPECT_FALSE(fs::exists(piece)) << i;
        }
    }
    // Nothing but the pieces and the folders put in their way.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(out), {})),
              first_failing + c.failing.size());
    if (c.failing.empty()) {
        EXPECT_EQ(thrown, "");
        EXPECT_TRUE(failed.empty());
    } else {
        // The thrown message must name the first failing piece's file, not a later one.
        EXPECT_NE(thrown.find(std::to_string(first_failing * kPiece) + ".wav"), std::string::npos)
            << thrown;
        EXPECT_EQ(failed, std::vector<std::string>{thrown});
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PiecePoolTest,
    ::testing::Values(
        PoolCase{"EveryPiece", {}, kPieceThreads},
        PoolCase{"FirstPieceFails", {0}, kPieceThreads},
        PoolCase{"AMiddlePieceFails", {17}, kPieceThreads},
        PoolCase{"TheFirstOfSeveralFailuresIsReported", {9, 10, 30}, 4},
        PoolCase{"OneThread", {25}, 1}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// Jobs with nothing to cut keep their place in the order among the pieces.
TEST(PiecePoolOrder, JobsWithoutAPieceRunInTheirPlace) {
    PiecePool pool;
    std::vector<int> order;
    for (int i = 0; i < 100; ++i) {
        // A job with only done set has no cutter, so done gets nullptr.
        pool.add({.done = [&, i](const PieceCut* cut) {
            EXPECT_EQ(cut, nullptr);
            order.push_back(i);
        }});
    }
    pool.finish();
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

}  // namespace
}  // namespace carving
