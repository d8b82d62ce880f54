/*
 * Tests PieceBatch, which walks a PositionList as neighbouring pairs of lines, each pair carrying
 * its index and both lines' text exactly as typed. The tests check how the walk is bounded:
 * last_index, a refusal for lists under two lines, stop, and a list that shrinks or grows after
 * the batch is built. run is checked to hand pairs on until it is stopped or a pair throws,
 * leaving the walk where it ended.
 */
#include "carving/pieces/piece_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "list_file_test_support.h"

namespace carving {
namespace {

using test_support::error_message_of;
using test_support::list_of;

using Walked = std::vector<std::tuple<std::size_t, std::string, std::string>>;

// Drains the batch through done and next, so a whole walk can be compared in one expectation.
Walked walk(PieceBatch& batch) {
    Walked pairs;
    while (!batch.done()) {
        PieceBatch::Pair pair = batch.next();
        pairs.emplace_back(pair.index, pair.start_text, pair.end_text);
    }
    return pairs;
}

TEST(PieceBatchTest, HandsOutEveryNeighbouringPairAsTyped) {
    const PositionList list = list_of({"0", "$0A", "-3", "x", "200000"});
    PieceBatch batch(list);
    // Five lines make four pairs, indexed 0 to 3, so last_index is the line count minus two: 5 - 2
    // = 3.
    EXPECT_EQ(batch.last_index(), 3u);
    EXPECT_EQ(walk(batch),
              (Walked{{0, "0", "$0A"}, {1, "$0A", "-3"}, {2, "-3", "x"}, {3, "x", "200000"}}));
    EXPECT_TRUE(batch.done());
}

TEST(PieceBatchTest, TwoLinesMakeOnePieceAndAProgressRangeOfZero) {
    const PositionList list = list_of({"0", "512"});
    PieceBatch batch(list);
    // Two lines give the single pair 0, so 2 - 2 = 0.
    EXPECT_EQ(batch.last_index(), 0u);
    EXPECT_EQ(walk(batch), (Walked{{0, "0", "512"}}));
}

TEST(PieceBatchTest, FewerThanTwoLinesAreRefused) {
    EXPECT_EQ(error_message_of([] { PieceBatch batch(list_of({})); }),
              "The position list holds 0 lines; a piece needs two neighbouring lines");
    EXPECT_EQ(error_message_of([] { PieceBatch batch(list_of({"10"})); }),
              "The position list holds 1 line; a piece needs two neighbouring lines");
}

TEST(PieceBatchTest, StopEndsTheWalkAfterTheCurrentPair) {
    const PositionList list = list_of({"0", "1", "2", "3"});
    PieceBatch batch(list);
    EXPECT_EQ(batch.next().index, 0u);
    batch.stop();
    EXPECT_TRUE(batch.done());
    // Once stopped, asking for another pair is a logic error, not an empty pair.
    EXPECT_THROW(batch.next(), std::logic_error);
}

TEST(PieceBatchTest, AListThatChangesMeanwhileIsNeverReadPastItsEnd) {
    PositionList list = list_of({"0", "1", "2", "3"});
    PieceBatch batch(list);
    EXPECT_EQ(batch.next().end_text, "1");
    list = list_of({"7", "8"});  // lines 1 and 2 are gone
    EXPECT_TRUE(batch.done());

    PositionList growing = list_of({"0", "1"});
    PieceBatch fixed(growing);
    // The batch was built over two lines, so this appended line adds no pair.
    growing.append("2");  // the walk keeps the range it started with
    EXPECT_EQ(walk(fixed), (Walked{{0, "0", "1"}}));
}

TEST(PieceBatchTest, RunHandsEachPairOnUntilStopped) {
    const PositionList list = list_of({"0", "1", "2", "3", "4"});
    PieceBatch batch(list);
    std::vector<std::size_t> cut;
    batch.run([&](const PieceBatch::Pair& pair) {
        cut.push_back(pair.index);
        if (pair.index == 1) {
            batch.stop();
        }
    });
    EXPECT_EQ(cut, (std::vector<std::size_t>{0, 1}));

    PieceBatch whole(list);
    cut.clear();
    whole.run([&](const PieceBatch::Pair& pair) { cut.push_back(pair.index); });
    EXPECT_EQ(cut, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(PieceBatchTest, RunEndsAtAPairThatFails) {
    const PositionList list = list_of({"0", "1", "2", "3"});
    PieceBatch batch(list);
    std::vector<std::size_t> cut;
    EXPECT_EQ(error_message_of([&] {
                  batch.run([&](const PieceBatch::Pair& pair) {
                      cut.push_back(pair.index);
                      if (pair.index == 1) {
                          throw Error("piece 1 failed");
                      }
                  });
              }),
              "piece 1 failed");
    EXPECT_EQ(cut, (std::vector<std::size_t>{0, 1}));
    // The exception leaves the walk just past pair 1, so next resumes at pair 2.
    EXPECT_EQ(batch.next().index, 2u);  // the walk stands where it failed
}

}  // namespace
}  // namespace carving
