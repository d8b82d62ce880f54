/*
 * Gathers characters into a UTF-8 line, ends lines on CR, LF or end_line, and holds back an empty
 * line until something follows it.
 */
#include "carving/lists/rtf/rtf_line_sink.h"

#include "carving/lists/list_line_limit.h"
#include "carving/text/utf8.h"

namespace carving {

void RtfLineSink::append_character(char32_t character) {
    if (character == U'\0') {
        return;
    }
    // An LF right after a CR is swallowed, so CR LF ends one line; any other character clears the
    // flag.
    const bool pair = character == U'\n' && after_cr_;
    after_cr_ = false;
    if (pair) {
        return;
    }
    if (character == U'\r' || character == U'\n') {
        end_line();
        after_cr_ = character == U'\r';
        return;
    }
    hand_over_empty_line();
    // The limit counts UTF-16 units, not bytes: a character above U+FFFF takes two.
    count_units(character > 0xFFFF && character <= 0x10FFFF ? 2 : 1);
    append_utf8(line_, character);
}

void RtfLineSink::end_line() {
    after_cr_ = false;
    hand_over_empty_line();
    if (line_.empty()) {
        empty_line_held_ = true;
    } else {
        take_line_(line_);
    }
    line_.clear();
    line_units_ = 0;
    ++lines_ended_;
}

void RtfLineSink::finish() {
    if (!line_.empty()) {
        end_line();
    }
    empty_line_held_ = false;
}

void RtfLineSink::count_units(std::size_t units) {
    line_units_ += units;
    if (line_units_ > kLongestListLine) {
        throw_line_too_long(lines_ended_ + 1);
    }
}

}  // namespace carving
