/*
 * Keeps rows of positions in blocks that share a type. set_type only marks a type as pending, and
 * the next non-empty append opens a block for it, so a type change with no rows after it leaves no
 * empty block.
 */
#include "carving/result_rows.h"

#include <algorithm>

namespace carving {

// Finds the last block whose first_row is at most index. With blocks starting at rows 0 and 3,
// index 4 gives the second block's position 1. The index must be below the row count.
ResultRows::Row ResultRows::operator[](std::size_t index) const noexcept {
    auto block = std::upper_bound(blocks_.begin(), blocks_.end(), index,
                                  [](std::size_t i, const Block& b) { return i < b.first_row; });
    --block;
    return {block->type, block->positions[index - block->first_row]};
}

void ResultRows::set_type(std::string type) {
    if (!blocks_.empty() && blocks_.back().type == type) {
        type_pending_ = false;
        return;
    }
    pending_type_ = std::move(type);
    type_pending_ = true;
}

void ResultRows::append(std::int64_t position) {
    append(std::span(&position, 1));
}

void ResultRows::append(std::span<const std::int64_t> positions) {
    if (positions.empty()) {
        return;
    }
    if (type_pending_ || blocks_.empty()) {
        blocks_.push_back({size_, std::move(pending_type_), {}});
        pending_type_.clear();
        type_pending_ = false;
    }
    blocks_.back().positions.append(positions);
    size_ += positions.size();
}

}  // namespace carving
