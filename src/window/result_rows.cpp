#include "result_rows.h"

#include "carving/run_lookup.h"

ResultRows::Row ResultRows::operator[](std::size_t index) const noexcept {
    const Block& block = carving::run_holding(std::span(blocks_), index, &Block::first_row);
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
