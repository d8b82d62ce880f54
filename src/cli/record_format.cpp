#include "record_format.h"

#include <cstddef>

namespace command_line {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at the front of text, or 0 when its
// first byte starts none (a stray continuation, an overlong form, a surrogate,
// a value past U+10FFFF, a sequence cut short).
std::size_t valid_sequence_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range the second byte must lie in
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(byte(i))) {
            return 0;
        }
    }
    return length;
}

void append_escape(StandardOutput& out, std::string_view prefix, unsigned char byte) {
    out.append(prefix);
    out.append(kHexDigits[byte >> 4]);
    out.append(kHexDigits[byte & 0xF]);
}

}  // namespace

void append_tsv_field(StandardOutput& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\\':
                out.append("\\\\");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            default:
                out.append(c);
        }
    }
}

void append_json_string(StandardOutput& out, std::string_view bytes) {
    out.append('"');
    while (!bytes.empty()) {
        const auto first = static_cast<unsigned char>(bytes.front());
        const std::size_t length = valid_sequence_length(bytes);
        if (length == 0) {
            append_escape(out, "\\udc", first);
            bytes.remove_prefix(1);
            continue;
        }
        if (first == '"' || first == '\\') {
            out.append('\\');
            out.append(static_cast<char>(first));
        } else if (first == '\n') {
            out.append("\\n");
        } else if (first == '\t') {
            out.append("\\t");
        } else if (first == '\r') {
            out.append("\\r");
        } else if (first < 0x20) {
            append_escape(out, "\\u00", first);
        } else {
            out.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    out.append('"');
}

}  // namespace command_line
