/*
 * Splits bytes fed in chunks into lines at CR, LF or CR LF, converts each line to UTF-8, and
 * appends it to a PositionList. The after_cr_ flag carries across feed() calls, so "a\r" followed
 * by "\nb" makes one break, not two.
 */
#include "carving/plain_text_lines.h"

#include <algorithm>
#include <utility>

#include "carving/windows_1251.h"

namespace carving {

void PlainTextLines::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        // The exchange clears the flag whatever the next byte is, so only an LF directly after a
        // CR is skipped.
        if (std::exchange(after_cr_, false) && bytes.front() == '\n') {
            bytes.remove_prefix(1);  // the LF of a CR LF pair
            continue;
        }
        const std::size_t end = bytes.find_first_of("\r\n");
        // A line without a break yet is kept in line_bytes_ for the next feed() or for finish().
        if (end == std::string_view::npos) {
            line_bytes_.append(bytes);
            return;
        }
        line_bytes_.append(bytes.substr(0, end));
        end_line();
        after_cr_ = bytes[end] == '\r';
        bytes.remove_prefix(end + 1);
    }
}

PositionList PlainTextLines::finish() {
    // A last line with no break is added only if it holds bytes, so "a\n" gives one line, not two.
    if (!line_bytes_.empty()) {
        end_line();
    }
    return std::move(lines_);
}

void PlainTextLines::end_line() {
    const bool ascii = std::all_of(line_bytes_.begin(), line_bytes_.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Pure ASCII lines are stored unchanged. Other lines go through append_valid_utf8 under kUtf8,
    // and through cp1251_to_utf8 otherwise.
    if (ascii) {
        lines_.append(line_bytes_);
    } else if (encoding_ == PlainTextEncoding::kUtf8) {
        std::string checked;
        append_valid_utf8(checked, line_bytes_);
        lines_.append(checked);
    } else {
        lines_.append(cp1251_to_utf8(line_bytes_));
    }
    line_bytes_.clear();
}

}  // namespace carving
