/*
 * Tests that PositionList gives back every appended line, numeric or not, in append order and
 * empties on clear. It also tests that CompactNumbers keeps 64-bit values of any spread and order
 * and returns each by index, past a chunk boundary too.
 */
#include "carving/position_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "carving/compact_numbers.h"

namespace carving {
namespace {

// Reads line(0) up to line(count() - 1) so that a whole list compares against one vector.
std::vector<std::string> lines_of(const PositionList& list) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < list.count(); ++i) {
        lines.push_back(list.line(i));
    }
    return lines;
}

TEST(PositionList, StartsEmptyAndCountsAppendedLines) {
    PositionList list;
    EXPECT_EQ(list.count(), 0u);
    list.append("100");
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.line(0), "100");
}

// Two rounds of append_number stand for two searches; the second block follows the first, unsorted
// and unmerged.
TEST(PositionList, TwoSearchesLeaveBothBlocks) {
    PositionList list;
    for (auto value : {100, 500, 900}) {
        list.append_number(value);
    }
    for (auto value : {20, 300}) {
        list.append_number(value);
    }
    EXPECT_EQ(lines_of(list), (std::vector<std::string>{"100", "500", "900", "20", "300"}));
}

TEST(PositionList, GivesBackEveryLineAsAppended) {
    // Canonical numbers are packed, anything else is held as text; the
    // mixture must read back in order, byte for byte.
    const std::vector<std::string> lines = {
        "-8",
        "007",
        "",
        "Привет",
        "9223372036854775807",
        "-9223372036854775808",
        "-0",
        "$64",
        "12",
        "4294967296",
        "0",
        " 5",
        "5 ",
        "1",
        "100000000000",
    };
    // Spellings such as "007", "-0", "$64" or " 5" must come back as typed, not as the number they
    // would parse to.
    PositionList list;
    for (const auto& line : lines) {
        list.append(line);
    }
    EXPECT_EQ(lines_of(list), lines);
    list.clear();
    EXPECT_EQ(list.count(), 0u);
}

// The values jump between both 64-bit limits, so the gap between neighbours can exceed the 64-bit
// range; each must still read back exactly.
TEST(CompactNumbers, KeepsValuesFarApartAndOutOfOrder) {
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const std::vector<std::int64_t> values = {
        0, 5, 3, -1, kMax, kMin, kMin + 1, 1LL << 40, (1LL << 40) - (1LL << 31), 7, kMax - 1, -8,
    };
    CompactNumbers numbers;
    for (auto v : values) {
        numbers.push_back(v);
    }
    // Cross a chunk boundary too.
    for (std::int64_t v = 0; v < 70000; ++v) {
        numbers.push_back(v * 3);
    }
    ASSERT_EQ(numbers.size(), values.size() + 70000);
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(numbers[i], values[i]) << i;
    }
    // The last value and one past 65536 entries into the long run are checked after the boundary.
    EXPECT_EQ(numbers[values.size() + 69999], 69999 * 3);
    EXPECT_EQ(numbers[values.size() + 65536], 65536 * 3);
}

}  // namespace
}  // namespace carving
