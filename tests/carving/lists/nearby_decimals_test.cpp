#include "carving/lists/nearby_decimals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "carving/text/integer_text.h"

namespace carving {
namespace {

// Each number as render_decimal gives it, whichever number came before:
// runs that share the leading digits, runs that cross to new ones, and the
// numbers the table does not serve.
TEST(NearbyDecimals, WritesWhatRenderDecimalWrites) {
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    std::vector<std::int64_t> values = {0,         7,         9999,     10000,  10001,  19999,
                                        20000,     10000,     -1,       -10000, kLeast, kMost,
                                        kMost - 1, 100000000, 99999999, 0};
    for (std::int64_t value = 123'449'990; value <= 123'450'020; ++value) {
        values.push_back(value);
    }
    NearbyDecimals decimals;
    for (const std::int64_t value : values) {
        SCOPED_TRACE(value);
        char text[NearbyDecimals::kLongest + 4];
        std::memset(text, '#', sizeof text);
        char* end = decimals.put(text, value);
        EXPECT_EQ(std::string_view(text, static_cast<std::size_t>(end - text)),
                  carving::render_decimal(value));
    }
}

}  // namespace
}  // namespace carving
