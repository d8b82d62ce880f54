/*
 * Stores one entry in numbers_ for each line. Lines that are not canonical decimals are kept as
 * text: their text goes into text_, their end offset into text_ends_, and their index into
 * text_lines_, while numbers_ gets a placeholder. line() finds text lines by binary search and
 * renders every other line from its number.
 */
#include "carving/position_list.h"

#include <algorithm>

#include "carving/integer_text.h"

namespace carving {

std::string PositionList::line(std::size_t index) const {
    // text_lines_ is ascending because each index is numbers_.size() at the time of appending.
    // With texts "ab" and "c", text_ends_ holds 2 and 3, so the second text is substr(2, 1).
    auto found = std::lower_bound(text_lines_.begin(), text_lines_.end(), index);
    if (found != text_lines_.end() && *found == index) {
        const auto k = static_cast<std::size_t>(found - text_lines_.begin());
        const std::size_t begin = k == 0 ? 0 : text_ends_[k - 1];
        return text_.substr(begin, text_ends_[k] - begin);
    }
    return render_decimal(numbers_[index]);
}

void PositionList::append(std::string_view text) {
    if (auto value = parse_canonical_decimal(text)) {
        append_number(*value);
        return;
    }
    // The text line's index is recorded before its placeholder is pushed, so it equals the
    // placeholder's position in numbers_.
    text_lines_.push_back(numbers_.size());
    text_.append(text);
    text_ends_.push_back(text_.size());
    // Repeating the last number keeps the placeholder inside the current run.
    numbers_.push_back(last_number_);
}

void PositionList::append_number(std::int64_t value) {
    numbers_.push_back(value);
    last_number_ = value;
}

void PositionList::append_numbers(std::span<const std::int64_t> values) {
    // An empty span leaves last_number_ as it was.
    if (!values.empty()) {
        numbers_.append(values);
        last_number_ = values.back();
    }
}

void PositionList::clear() noexcept {
    numbers_.clear();
    // After clear(), the first text line's placeholder is 0.
    last_number_ = 0;
    text_lines_.clear();
    text_ends_.clear();
    text_.clear();
}

}  // namespace carving
