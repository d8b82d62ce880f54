/*
 * Encodes and decodes UTF-8. pop_utf8_character takes a length from the lead byte's high bits and
 * collects the continuation bits. It then rejects values that are overlong, surrogates or past
 * U+10FFFF. append_valid_utf8 runs it over the text and re-encodes each character, so its output
 * is always valid UTF-8.
 */
#include "carving/utf8.h"

namespace carving {

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = kReplacementCharacter;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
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

char32_t pop_utf8_character(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        text.remove_prefix(1);
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        text.remove_prefix(1);
        return kReplacementCharacter;
    }
    // A sequence cut short gives U+FFFD for its lead byte alone, and the next call reads the
    // remaining bytes again.
    if (text.size() < static_cast<std::size_t>(length)) {
        text.remove_prefix(1);
        return kReplacementCharacter;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            text.remove_prefix(1);
            return kReplacementCharacter;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by length, so entries 0 and 1 go unused. C0 80 decodes to 0, which is below 0x80,
    // and is refused as overlong. ED A0 80 decodes to U+D800 and is refused as a surrogate.
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        text.remove_prefix(1);
        return kReplacementCharacter;
    }
    text.remove_prefix(static_cast<std::size_t>(length));
    return c;
}

void append_valid_utf8(std::string& out, std::string_view text) {
    for_each_utf8_character(text, [&](char32_t c) { append_utf8(out, c); });
}

std::size_t utf16_length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // The count holds only for valid input: each lead byte is one unit, and a lead of F0 or
        // above adds a second.
        units += (byte & 0xC0) != 0x80;  // a character's first byte
        units += byte >= 0xF0;           // which starts four bytes: a surrogate pair
    }
    return units;
}

}  // namespace carving
