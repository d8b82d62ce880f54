#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "carving/lists/compact_numbers.h"

// The rows of the result table, (Type, Pos), append-only. The rows of one
// search share their Type text, so a Type is held once for a block of rows,
// and the positions are packed as CompactNumbers.
class ResultRows {
  public:
    struct Row {
        std::string_view type;  // valid as long as the rows are
        std::int64_t position;
    };

    std::size_t size() const noexcept { return positions_.size(); }
    Row operator[](std::size_t index) const noexcept;

    // Appends one row for each position, all showing `type`.
    void append(std::string_view type, std::span<const std::int64_t> positions);

  private:
    struct Block {
        std::size_t first_row;
        // On the heap, so that a Row's view of it survives the growth of
        // blocks_: a vector moves short strings, held inside the string
        // object, when it grows.
        std::unique_ptr<const std::string> type;
    };

    std::vector<Block> blocks_;
    carving::CompactNumbers positions_;
};
