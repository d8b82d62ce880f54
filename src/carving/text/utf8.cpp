/*
 * Encodes and decodes UTF-8. valid_utf8_sequence_length decides from the lead byte, and a range
 * for the second byte that depends on it, whether a well-formed sequence starts the text.
 * pop_utf8_character relies on that check and only assembles bits. Because of this,
 * append_valid_utf8 writes nothing but valid UTF-8 when it re-encodes what was decoded.
 */
#include "carving/text/utf8.h"

namespace carving {

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = kReplacementCharacter;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // Two bytes hold 11 bits: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t valid_utf8_sequence_length(std::string_view text) noexcept {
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
        // Narrowing the second byte's range rejects forms before they are decoded. After E0, a
        // byte below A0 would be overlong; after ED, one above 9F would be a surrogate; after F0,
        // one below 90 would be overlong; after F4, one above 8F would lie past U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test comes first, so byte(1) and the later bytes are never read past the end.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

char32_t pop_utf8_character(std::string_view& text) {
    const std::size_t length = valid_utf8_sequence_length(text);
    if (length == 0) {
        // Only the first byte is dropped, so the bytes after it are tried again: E2 41 gives
        // U+FFFD and then 'A'.
        text.remove_prefix(1);
        return kReplacementCharacter;
    }
    const auto lead = static_cast<unsigned char>(text.front());
    // The lead byte keeps 7 bits alone and 6, 5 or 4 bits ahead of 1, 2 or 3
    // continuation bytes, which keep 6 bits each.
    char32_t c = lead & (0x7F >> (length == 1 ? 0 : length));
    for (std::size_t i = 1; i < length; ++i) {
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    text.remove_prefix(length);
    return c;
}

void append_valid_utf8(std::string& out, std::string_view text) {
    for_each_utf8_character(text, [&](char32_t c) { append_utf8(out, c); });
}

std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;  // a character's first byte
        units += byte >= 0xF0;           // which starts four bytes: a surrogate pair
    }
    return units;
}

}  // namespace carving
