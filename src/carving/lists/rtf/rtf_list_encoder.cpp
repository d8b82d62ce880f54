#include "carving/lists/rtf/rtf_list_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "carving/text/code_pages.h"
#include "carving/text/utf8.h"

namespace carving {
namespace {

// Windows-1251, the 8-point MS Sans Serif of the window, and Unicode escapes
// with one fallback character: the plain default formatting of a rich-text
// store, which the readers of our lists expect.
constexpr std::string_view kPrologue =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 MS Sans Serif;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs16 ";
// The CR LF is no text to an RTF reader; it ends the control word, so a line
// that begins with a digit or a letter cannot run into it.
constexpr std::string_view kParagraphEnd = "\\par\r\n";
// The mark a rich-text control puts after its last paragraph closes the text
// and adds no line, so that an empty last line stays a line.
constexpr std::string_view kEpilogue = "\\par\r\n}\r\n";
// Large enough that the system calls cost nothing beside the copying.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
// The most one character takes: a surrogate pair, twice "\u-NNNNN\'hh".
constexpr std::size_t kCharacterRoom = 32;
// A number and the paragraph's end: "-9223372036854775808\par\r\n".
constexpr std::size_t kNumberRoom = NearbyDecimals::kLongest + kParagraphEnd.size();

// Printable ASCII that stands for itself in RTF.
bool is_plain(char c) {
    return c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}';
}

char* put_hex_escape(char* out, unsigned char byte) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    *out++ = '\\';
    *out++ = '\'';
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0x0F];
    return out;
}

char* put_unicode_escape(char* out, char32_t unit, unsigned char fallback) {
    // RTF takes a signed 16-bit number.
    const auto value = static_cast<std::int32_t>(unit) - (unit >= 0x8000 ? 0x10000 : 0);
    *out++ = '\\';
    *out++ = 'u';
    out = std::to_chars(out, out + 6, value).ptr;
    return put_hex_escape(out, fallback);
}

// Writes one character that is not plain; needs kCharacterRoom bytes.
char* put_character(char* out, char32_t c) {
    if (c == '\\' || c == '{' || c == '}') {
        *out++ = '\\';
        *out++ = static_cast<char>(c);
        return out;
    }
    if (c == '\t') {
        std::memcpy(out, "\\tab ", 5);
        return out + 5;
    }
    if (c > 0xFFFF) {
        const char32_t offset = c - 0x10000;
        out = put_unicode_escape(out, 0xD800 + (offset >> 10), '?');
        return put_unicode_escape(out, 0xDC00 + (offset & 0x3FF), '?');
    }
    return put_unicode_escape(out, c, unicode_to_cp1251(c).value_or('?'));
}

}  // namespace

RtfListEncoder::RtfListEncoder(Sink sink)
    : sink_(std::move(sink)), block_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {
    put(kPrologue);
}

void RtfListEncoder::line(std::string_view text) {
    // Most lines are short numbers: one check for room and two copies.
    constexpr std::size_t kShortLine = 64;
    if (text.size() <= kShortLine && std::all_of(text.begin(), text.end(), is_plain)) {
        char* out = room(kShortLine + kParagraphEnd.size());
        std::memcpy(out, text.data(), text.size());
        std::memcpy(out + text.size(), kParagraphEnd.data(), kParagraphEnd.size());
        used_ += text.size() + kParagraphEnd.size();
        return;
    }
    while (!text.empty()) {
        const auto plain_end = std::find_if_not(text.begin(), text.end(), is_plain);
        if (plain_end != text.begin()) {
            put(text.substr(0, static_cast<std::size_t>(plain_end - text.begin())));
            text.remove_prefix(static_cast<std::size_t>(plain_end - text.begin()));
            continue;
        }
        char* out = room(kCharacterRoom);
        used_ =
            static_cast<std::size_t>(put_character(out, pop_utf8_character(text)) - block_.get());
    }
    put(kParagraphEnd);
}

void RtfListEncoder::number(std::int64_t value) {
    char* out = room(kNumberRoom);
    out = decimals_.put(out, value);
    std::memcpy(out, kParagraphEnd.data(), kParagraphEnd.size());
    used_ = static_cast<std::size_t>(out + kParagraphEnd.size() - block_.get());
}

void RtfListEncoder::finish() {
    put(kEpilogue);
    flush();
}

char* RtfListEncoder::room(std::size_t size) {
    if (kBlockSize - used_ < size) {
        flush();
    }
    return block_.get() + used_;
}

void RtfListEncoder::put(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t size = std::min(bytes.size(), kBlockSize);
        std::memcpy(room(size), bytes.data(), size);
        used_ += size;
        bytes.remove_prefix(size);
    }
}

void RtfListEncoder::flush() {
    if (used_ != 0) {
        sink_(std::string_view(block_.get(), used_));
        used_ = 0;
    }
}

}  // namespace carving
