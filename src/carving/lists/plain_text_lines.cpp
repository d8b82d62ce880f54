/*
 * Splits bytes into lines at CR, LF or CR LF, holding only the current line in line_bytes_, and
 * adds each finished line to a PositionList as UTF-8. after_cr_ remembers a CR that ended one
 * piece, so that an LF at the start of the next piece is skipped. finish must come last. Error
 * line numbers come from the count of lines added so far.
 */
#include "carving/lists/plain_text_lines.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "carving/lists/list_line_limit.h"
#include "carving/text/code_pages.h"
#include "carving/text/utf8.h"

namespace carving {
namespace {

// A lookup table lets the scan test each byte once for any of the three bytes that stop it.
constexpr std::array<bool, 256> kLineEndOrNul = [] {
    std::array<bool, 256> stops{};
    stops['\r'] = stops['\n'] = stops['\0'] = true;
    return stops;
}();

std::size_t find_line_end_or_nul(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && !kLineEndOrNul[static_cast<unsigned char>(bytes[i])]) {
        ++i;
    }
    return i;
}

}  // namespace

void PlainTextLines::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        // exchange clears the flag whatever this byte is, so only the very next byte can be
        // swallowed; "a\r" then "\nb" gives one break.
        if (std::exchange(after_cr_, false) && bytes.front() == '\n') {
            bytes.remove_prefix(1);  // the LF of a CR LF pair
            continue;
        }
        const std::size_t end = find_line_end_or_nul(bytes);
        append_to_line(bytes.substr(0, end));
        // No stop byte in this piece, so the line goes on in the next feed.
        if (end == bytes.size()) {
            return;
        }
        if (bytes[end] == '\0') {
            throw ListLineError("line " + std::to_string(line_number()) + " holds a NUL byte");
        }
        end_line();
        // A CR that is the last byte of the piece leaves the flag set for the next call.
        after_cr_ = bytes[end] == '\r';
        bytes.remove_prefix(end + 1);
    }
}

PositionList PlainTextLines::finish() {
    // After a trailing break line_bytes_ is empty, so no empty last line is added.
    if (!line_bytes_.empty()) {
        end_line();
    }
    return std::move(lines_);
}

void PlainTextLines::append_to_line(std::string_view bytes) {
    // A Windows-1251 byte is one UTF-16 unit; UTF-8 takes at most three bytes a unit.
    const std::size_t most_bytes =
        encoding_ == PlainTextEncoding::kUtf8 ? 3 * kLongestListLine : kLongestListLine;
    // This is compared as room left, not as a sum; line_bytes_ never grows past most_bytes, so the
    // subtraction cannot wrap.
    if (bytes.size() > most_bytes - line_bytes_.size()) {
        throw_line_too_long(line_number());
    }
    line_bytes_.append(bytes);
}

void PlainTextLines::end_line() {
    // An ASCII line is the same bytes in both encodings, and the byte bound already keeps it
    // within the limit.
    const bool ascii = std::all_of(line_bytes_.begin(), line_bytes_.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        lines_.append(line_bytes_);
    } else if (encoding_ == PlainTextEncoding::kUtf8) {
        std::string checked;
        append_valid_utf8(checked, line_bytes_);
        // The byte bound is only loose for UTF-8: a line of 40000 two-byte characters is 80000
        // bytes, under 98301, yet 40000 units, which is too long.
        if (utf16_length(checked) > kLongestListLine) {
            throw_line_too_long(line_number());
        }
        lines_.append(checked);
    } else {
        lines_.append(cp1251_to_utf8(line_bytes_));
    }
    line_bytes_.clear();
}

}  // namespace carving
