/*
 * Builds each line as UTF-8 and hands it to take_line_; end_line passes empty lines too, while
 * finish passes only a non-empty remainder.
 */
#include "carving/rtf_line_sink.h"

#include "carving/windows_1251.h"

namespace carving {

void RtfLineSink::append_character(char32_t character) {
    append_utf8(line_, character);
}

void RtfLineSink::end_line() {
    take_line_(line_);
    line_.clear();
}

void RtfLineSink::finish() {
    if (!line_.empty()) {
        end_line();
    }
}

}  // namespace carving
