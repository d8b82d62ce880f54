#include "result_rows.h"

#include <algorithm>

ResultRows::Row ResultRows::operator[](std::size_t index) const noexcept {
    // The last block that starts at or before the row; the first starts at row 0.
    const auto after =
        std::upper_bound(blocks_.begin(), blocks_.end(), index,
                         [](std::size_t row, const Block& block) { return row < block.first_row; });
    const Block& block = *(after - 1);
    return {*block.type, positions_[index]};
}

void ResultRows::append(std::string_view type, std::span<const std::int64_t> positions) {
    if (positions.empty()) {
        return;
    }
    if (blocks_.empty() || *blocks_.back().type != type) {
        blocks_.push_back({size(), std::make_unique<const std::string>(type)});
    }
    positions_.append(positions);
}
