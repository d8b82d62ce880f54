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
class RtfLineSink {
  public:
    using Callback = std::function<void(std::string_view line)>;

    explicit RtfLineSink(Callback take_line) : take_line_(std::move(take_line)) {}

    // Printable ASCII.
    void append_ascii(std::string_view text) {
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

    Callback take_line_;
    std::string line_;
    std::size_t line_units_ = 0;  // UTF-16 code units in line_
    std::uint64_t lines_ended_ = 0;
    bool after_cr_ = false;  // an LF now is the second half of CR LF
};

}  // namespace carving
