#pragma once

#include <string>
#include <string_view>

#include "carving/lists/position_list.h"

namespace carving {

// How the bytes of a plain-text list file stand for characters.
enum class PlainTextEncoding {
    kWindows1251,  // one byte a character: the code page of the window's texts
    kUtf8,         // what a file that began with a UTF-8 byte-order mark holds
};

// Splits plain text that arrives in pieces of any size into lines: a CR, an LF
// and the pair CR LF each end a line, and a break at the very end adds no
// empty line. A pair split between two pieces is still one break. Only the
// current line is held, so a file of any length is read in constant memory
// beside the list itself.
//
// Text has no NUL bytes, and a data file has them within a few bytes: a NUL
// throws Error naming the line, as does a line longer than kLongestListLine
// (checked before the line takes more memory than such a line can need).
class PlainTextLines {
  public:
    explicit PlainTextLines(PlainTextEncoding encoding) noexcept : encoding_(encoding) {}

    void feed(std::string_view bytes);
    // Ends the text; an unterminated last line counts when it is not empty.
    PositionList finish();

  private:
    void append_to_line(std::string_view bytes);
    void end_line();
    std::uint64_t line_number() const noexcept { return lines_.count() + 1; }

    PlainTextEncoding encoding_;
    bool after_cr_ = false;
    std::string line_bytes_;
    PositionList lines_;
};

}  // namespace carving
