#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace carving {

// Where the characters of a document's text go: gathers them into lines and
// hands each finished line to a callback, as UTF-8.
//
// A line never holds CR, LF or NUL. A CR or an LF character (from \'0d,
// \u10 and the like) ends the line, as a paragraph mark would, and CR LF
// ends it once; a NUL is dropped. A line longer than kLongestListLine
// throws Error naming its number, before it takes more memory.
//
// A rich-text control ends its text with a paragraph mark of its own, after
// the last paragraph, so the last mark of a document only closes it: an
// empty line ended by it is no line (an empty document holds no line, and a
// text that ended with a line break gains no empty line at its end).
class RtfLineSink {
  public:
    using Callback = std::function<void(std::string_view line)>;

    explicit RtfLineSink(Callback take_line) : take_line_(std::move(take_line)) {}

    // Printable ASCII.
    void append_ascii(std::string_view text) {
        if (text.empty()) {
            return;
        }
        hand_over_empty_line();
        after_cr_ = false;
        count_units(text.size());
        line_.append(text);
    }
    void append_character(char32_t character);
    void end_line();
    // Ends the text: an unfinished last line counts when it is not empty.
    void finish();

  private:
    void count_units(std::size_t units);
    // An empty line is held back until something follows its end, since
    // that end may be the one that closes the document.
    void hand_over_empty_line() {
        if (empty_line_held_) {
            empty_line_held_ = false;
            take_line_({});
        }
    }

    Callback take_line_;
    std::string line_;
    std::size_t line_units_ = 0;  // UTF-16 code units in line_
    std::uint64_t lines_ended_ = 0;
    bool after_cr_ = false;  // an LF now is the second half of CR LF
    bool empty_line_held_ = false;
};

}  // namespace carving
