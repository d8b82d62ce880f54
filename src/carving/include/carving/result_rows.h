#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compact_numbers.h"

namespace carving {

// The rows of the result table, (Type, Pos), append-only. Consecutive rows
// of one search share their Type text, so rows are held in blocks of one
// Type each, with the positions packed as CompactNumbers.
class ResultRows {
  public:
    struct Row {
        std::string_view type;
        std::int64_t position;
    };

    std::size_t size() const noexcept { return size_; }
    Row operator[](std::size_t index) const noexcept;

    // Rows appended from now on show `type`.
    void set_type(std::string type);
    void append(std::int64_t position);
    // Same as append of each position in turn.
    void append(std::span<const std::int64_t> positions);

  private:
    struct Block {
        std::size_t first_row;
        std::string type;
        CompactNumbers positions;
    };

    std::vector<Block> blocks_;
    std::string pending_type_;
    bool type_pending_ = true;
    std::size_t size_ = 0;
};

}  // namespace carving
