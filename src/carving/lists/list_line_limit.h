#pragma once

#include <cstddef>
#include <cstdint>

#include "carving/files/error.h"

namespace carving {

// The longest line a list file may hold, in UTF-16 code units (a character
// beyond U+FFFF counts two): what an address field holds. All copies lines
// into the address fields, so a longer line would be cut short there without
// a word; such a line, and a file without line breaks such as a data file
// chosen by mistake, fails the reading instead.
inline constexpr std::size_t kLongestListLine = 32767;

// A line of a list file that no list may hold; the message names the line.
// Readers of whole files add the file's name.
class ListLineError : public Error {
  public:
    using Error::Error;
};

// Throws ListLineError("line <line_number> is longer than 32767 characters").
[[noreturn]] void throw_line_too_long(std::uint64_t line_number);

}  // namespace carving
