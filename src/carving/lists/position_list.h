#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "carving/lists/compact_numbers.h"

namespace carving {

// The ordered lines that record where the data file is to be cut. A line is
// a text without line breaks (UTF-8 here).
//
// Lines that are canonical decimals (what render_decimal gives), which is
// every line a search appends, are kept as numbers in about four bytes each;
// any other line is kept as text, with about four bytes beside its text, so
// an empty line costs about four bytes too. Line(i) gives back exactly the
// text that was appended either way.
class PositionList {
  public:
    std::size_t count() const noexcept { return count_; }
    std::string line(std::size_t index) const;

    void append(std::string_view text);
    // Same as append(render_decimal(value)), without the text.
    void append_number(std::int64_t value);
    // Same as append_number of each value in turn.
    void append_numbers(std::span<const std::int64_t> values);

    void clear() noexcept;

    // Every line in order: on_number(value) for a number line, on_text(text)
    // for any other. Unlike line(i) it renders no number as text, so a writer
    // that formats numbers itself walks millions of lines at memory speed.
    template <typename OnNumber, typename OnText>
    void for_each_line(OnNumber&& on_number, OnText&& on_text) const {
        CompactNumbers::Reader numbers(numbers_);
        CompactNumbers::Reader text_ends(text_ends_);
        std::size_t begin = 0;
        // Past the last text line's word of text_bits_, every line is a number.
        const std::size_t mixed = std::min(count_, text_bits_.size() * kBitsPerWord);
        for (std::size_t i = 0; i < mixed; ++i) {
            if (is_text_line(i)) {
                const auto end = static_cast<std::size_t>(text_ends.next());
                on_text(std::string_view(text_).substr(begin, end - begin));
                begin = end;
            } else {
                on_number(numbers.next());
            }
        }
        for (std::size_t i = mixed; i < count_; ++i) {
            on_number(numbers.next());
        }
    }

  private:
    void append_text(std::string_view text);
    bool is_text_line(std::size_t index) const noexcept;
    std::size_t text_lines_before(std::size_t index) const noexcept;

    std::size_t count_ = 0;
    CompactNumbers numbers_;    // the number lines' values, in order
    CompactNumbers text_ends_;  // the text lines' ends in text_, in order
    std::string text_;
    // One bit a line, set for a text line, as far as the last text line; and
    // for every block of kWordsPerBlock words, the text lines before it.
    static constexpr std::size_t kWordsPerBlock = 8;
    static constexpr std::size_t kBitsPerWord = 64;
    std::vector<std::uint64_t> text_bits_;
    std::vector<std::size_t> text_lines_before_block_;
};

}  // namespace carving
