/*
 * Keeps a list's lines in two streams: number lines in numbers_, and other lines joined in text_,
 * with each one's end recorded in text_ends_. text_bits_ holds one bit per line marking text
 * lines, and text_lines_before_block_ holds a running count every kWordsPerBlock words. With
 * these, a line's rank among the text lines takes at most eight popcounts. line(i) uses that rank
 * to index one stream; i minus the text lines before it is the line's place among the numbers.
 */
#include "carving/lists/position_list.h"

#include <bit>

#include "carving/text/integer_text.h"

namespace carving {

std::string PositionList::line(std::size_t index) const {
    const std::size_t text_lines = text_lines_before(index);
    if (is_text_line(index)) {
        const auto begin =
            static_cast<std::size_t>(text_lines == 0 ? 0 : text_ends_[text_lines - 1]);
        const auto end = static_cast<std::size_t>(text_ends_[text_lines]);
        return text_.substr(begin, end - begin);
    }
    return render_decimal(numbers_[index - text_lines]);
}

void PositionList::append(std::string_view text) {
    // Only text that parses as canonical is stored as a number, so rendering it in line() gives
    // back the same text.
    if (auto value = parse_canonical_decimal(text)) {
        append_number(*value);
    } else {
        append_text(text);
    }
}

void PositionList::append_number(std::int64_t value) {
    numbers_.push_back(value);
    ++count_;
}

void PositionList::append_numbers(std::span<const std::int64_t> values) {
    numbers_.append(values);
    count_ += values.size();
}

void PositionList::append_text(std::string_view text) {
    const std::size_t word = count_ / kBitsPerWord;
    // Words are added only when a text line arrives, zero-filled for the number lines between. A
    // block opened here starts with the count of all text lines so far, since all of them lie
    // before it.
    while (text_bits_.size() <= word) {
        if (text_bits_.size() % kWordsPerBlock == 0) {
            text_lines_before_block_.push_back(text_ends_.size());
        }
        text_bits_.push_back(0);
    }
    text_bits_[word] |= std::uint64_t{1} << (count_ % kBitsPerWord);
    text_.append(text);
    text_ends_.push_back(static_cast<std::int64_t>(text_.size()));
    ++count_;
}

bool PositionList::is_text_line(std::size_t index) const noexcept {
    const std::size_t word = index / kBitsPerWord;
    return word < text_bits_.size() && ((text_bits_[word] >> (index % kBitsPerWord)) & 1) != 0;
}

std::size_t PositionList::text_lines_before(std::size_t index) const noexcept {
    const std::size_t word = index / kBitsPerWord;
    if (word >= text_bits_.size()) {
        return text_ends_.size();  // every text line lies before index
    }
    const std::size_t block = word / kWordsPerBlock;
    std::size_t before = text_lines_before_block_[block];
    for (std::size_t w = block * kWordsPerBlock; w < word; ++w) {
        before += static_cast<std::size_t>(std::popcount(text_bits_[w]));
    }
    const std::uint64_t below = (std::uint64_t{1} << (index % kBitsPerWord)) - 1;
    return before + static_cast<std::size_t>(std::popcount(text_bits_[word] & below));
}

void PositionList::clear() noexcept {
    count_ = 0;
    numbers_.clear();
    text_ends_.clear();
    text_.clear();
    text_bits_.clear();
    text_lines_before_block_.clear();
}

}  // namespace carving
