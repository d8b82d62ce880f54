#include "carving/lists/position_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "carving/lists/compact_numbers.h"
#include "carving/text/integer_text.h"
#include "position_lines.h"

namespace carving {
namespace {

using test_support::lines_of;

// The lines as for_each_line hands them over, numbers rendered here.
std::vector<std::string> walked_lines(const PositionList& list) {
    std::vector<std::string> lines;
    list.for_each_line([&](std::int64_t value) { lines.push_back(render_decimal(value)); },
                       [&](std::string_view text) { lines.emplace_back(text); });
    return lines;
}

TEST(PositionList, StartsEmptyAndCountsAppendedLines) {
    PositionList list;
    EXPECT_EQ(list.count(), 0u);
    list.append("100");
    EXPECT_EQ(list.count(), 1u);
    EXPECT_EQ(list.line(0), "100");
}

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
    PositionList list;
    for (const auto& line : lines) {
        list.append(line);
    }
    EXPECT_EQ(lines_of(list), lines);
    EXPECT_EQ(walked_lines(list), lines);
    list.clear();
    EXPECT_EQ(list.count(), 0u);
}

TEST(PositionList, FindsTextLinesAmongManyNumbers) {
    // Text lines alone, in runs, far apart and none for long stretches, so that
    // lines are looked up across many words and blocks of the text-line marks,
    // and numbers follow the last text line.
    std::vector<std::string> lines;
    for (int i = 0; i < 20'000; ++i) {
        const bool text = i % 97 == 0 || (i >= 700 && i < 1'400) || (i % 4'000 == 3'999);
        std::string line = text ? "t" : "";
        if (!text || i % 2 != 0) {
            line += std::to_string(i);
        } else {
            line.clear();  // an empty text line
        }
        lines.push_back(line);
    }
    for (int i = 0; i < 5'000; ++i) {
        lines.push_back(std::to_string(-i));
    }
    PositionList list;
    for (const auto& line : lines) {
        list.append(line);
    }
    EXPECT_EQ(lines_of(list), lines);
    EXPECT_EQ(walked_lines(list), lines);
    list.append("last");
    list.append_number(5);
    EXPECT_EQ(list.line(lines.size()), "last");
    EXPECT_EQ(list.line(lines.size() + 1), "5");
}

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
    EXPECT_EQ(numbers[values.size() + 69999], 69999 * 3);
    EXPECT_EQ(numbers[values.size() + 65536], 65536 * 3);
}

// Whatever the batch size, appending in batches holds every value exactly:
// across chunk boundaries (the first chunk is smaller than the later ones)
// and where a batch leaves its run.
struct BatchCase {
    const char* name;
    std::vector<std::int64_t> values;
    std::vector<std::size_t> batches = {1, 7, 4096};  // and all values in one
};

void PrintTo(const BatchCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::int64_t> ascending(std::size_t count, std::int64_t step) {
    std::vector<std::int64_t> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = -8 + static_cast<std::int64_t>(i) * step;
    }
    return values;
}

std::vector<std::int64_t> jumping() {
    std::vector<std::int64_t> values;
    for (std::int64_t k = 0; k < 3000; ++k) {
        values.push_back(k % 7 == 0 ? k << 40 : k * 5 - 8);
    }
    return values;
}

class BatchAppend : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchAppend, HoldsEveryValueExactly) {
    const std::vector<std::int64_t>& values = GetParam().values;
    std::vector<std::size_t> batches = GetParam().batches;
    batches.push_back(values.size());
    for (const std::size_t batch : batches) {
        CompactNumbers numbers;
        PositionList list;
        for (std::size_t i = 0; i < values.size(); i += batch) {
            const auto part = std::span(values).subspan(i, std::min(batch, values.size() - i));
            numbers.append(part);
            list.append_numbers(part);
        }
        // A text line after the numbers.
        list.append("x");
        ASSERT_EQ(numbers.size(), values.size());
        ASSERT_EQ(list.count(), values.size() + 1);
        CompactNumbers::Reader reader(numbers);
        for (std::size_t i = 0; i < values.size(); ++i) {
            ASSERT_EQ(numbers[i], values[i]) << "batch " << batch << ", index " << i;
            ASSERT_EQ(reader.next(), values[i])
                << "read in order, batch " << batch << ", index " << i;
        }
        std::vector<std::int64_t> walked;
        list.for_each_line([&](std::int64_t value) { walked.push_back(value); },
                           [&](std::string_view text) { EXPECT_EQ(text, "x"); });
        EXPECT_EQ(walked, values);
        EXPECT_EQ(list.line(0), render_decimal(values.front()));
        EXPECT_EQ(list.line(values.size() - 1), render_decimal(values.back()));
        EXPECT_EQ(list.line(values.size()), "x");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, BatchAppend,
                         ::testing::Values(
                             // 600,000 values in one batch fill the first chunk and
                             // the second (so many values take time in small batches).
                             BatchCase{"AscendingPastTwoChunks", ascending(600000, 3), {}},
                             BatchCase{"AscendingPastTheRunWindow",
                                       ascending(5000, std::int64_t{1} << 22)},
                             BatchCase{"JumpingBetweenRuns", jumping()},
                             BatchCase{"Extremes",
                                       {std::numeric_limits<std::int64_t>::max(),
                                        std::numeric_limits<std::int64_t>::min(), 0, -1,
                                        std::numeric_limits<std::int64_t>::min() + 1,
                                        std::numeric_limits<std::int64_t>::max() - 1, 5, 3}}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace carving
