#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace carving {

// Where the characters of a document's text go: gathers them into lines and
// hands each finished line to a callback, as UTF-8.
class RtfLineSink {
  public:
    using Callback = std::function<void(std::string_view line)>;

    explicit RtfLineSink(Callback take_line) : take_line_(std::move(take_line)) {}

    // Printable ASCII.
    void append_ascii(std::string_view text) { line_.append(text); }
    void append_character(char32_t character);
    void end_line();
    // Ends the text: an unfinished last line counts when it is not empty.
    void finish();

  private:
    Callback take_line_;
    std::string line_;
};

}  // namespace carving
