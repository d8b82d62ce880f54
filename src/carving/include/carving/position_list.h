#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compact_numbers.h"

namespace carving {

// The ordered lines that record where the data file is to be cut. A line is
// a text without line breaks (UTF-8 here).
//
// Lines that are canonical decimals (what render_decimal gives), which is
// every line a search appends, are kept as numbers in about four bytes each;
// any other line is kept as text beside them. Line(i) gives back exactly the
// text that was appended either way.
class PositionList {
  public:
    std::size_t count() const noexcept { return numbers_.size(); }
    std::string line(std::size_t index) const;

    void append(std::string_view text);
    // Same as append(render_decimal(value)), without the text.
    void append_number(std::int64_t value);
    // Same as append_number of each value in turn.
    void append_numbers(std::span<const std::int64_t> values);

    void clear() noexcept;

  private:
    CompactNumbers numbers_;  // one entry a line; a placeholder for text lines
    std::int64_t last_number_ = 0;
    // Text lines: their line indexes (ascending) and their ends in text_.
    std::vector<std::size_t> text_lines_;
    std::vector<std::size_t> text_ends_;
    std::string text_;
};

}  // namespace carving
