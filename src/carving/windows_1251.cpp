/*
 * Converts between Windows-1251 or Windows-1252 bytes and Unicode, and between UTF-8 and
 * Windows-1251. Bytes below 0x80 map to themselves. Above that, Windows-1251 looks the byte up in
 * a 128-entry table, which unicode_to_cp1251 also searches to map characters back. Windows-1252
 * needs a 32-entry table for 0x80..0x9F only. The UTF-8 helpers here decode by lead byte and
 * validate the value afterwards; utf8_to_cp1251 and cp1251_to_utf8 pass each character through
 * them.
 */
#include "carving/windows_1251.h"

#include <array>

namespace carving {
namespace {

// Bytes 0x80..0xFF; below 0x80 the code page is ASCII.
constexpr std::array<char32_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Windows-1252 bytes 0x80..0x9F; from 0xA0 on the code page is Latin-1.
constexpr std::array<char32_t, 32> kWindows1252Controls = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

char32_t cp1251_to_unicode(unsigned char byte) {
    // byte - 0x80 runs from 0 to 127, so the index always lies inside the table.
    return byte < 0x80 ? char32_t{byte} : kUpperHalf[byte - 0x80];
}

char32_t cp1252_to_unicode(unsigned char byte) {
    // From 0xA0 up, and below 0x80, the byte value is the code point itself.
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252Controls[byte - 0x80] : char32_t{byte};
}

std::optional<unsigned char> unicode_to_cp1251(char32_t character) {
    if (character < 0x80) {
        return static_cast<unsigned char>(character);
    }
    // The table holds U+FFFD for a byte that stands for no character. Without this test, U+FFFD,
    // which also stands for undecodable UTF-8, would encode as that byte.
    if (character == kReplacement) {
        return std::nullopt;
    }
    // A linear search over 128 entries; the first matching byte is returned.
    for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
        if (kUpperHalf[i] == character) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

void append_utf8(std::string& out, char32_t c) {
    // Out-of-range and surrogate values are replaced before a length is chosen, so the four-byte
    // branch never sees a value above 0x10FFFF.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = kReplacement;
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
        return kReplacement;
    }
    // A sequence cut short by the end of the text: only the lead byte is consumed and replaced.
    if (text.size() < static_cast<std::size_t>(length)) {
        text.remove_prefix(1);
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            text.remove_prefix(1);
            return kReplacement;
        }
        c = (c << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, with kSmallest indexed by length: E0 80 80 decodes to 0, below
    // 0x800. Surrogates and values past U+10FFFF are rejected too; leads F5..F7 decode past
    // 0x10FFFF and land here.
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        text.remove_prefix(1);
        return kReplacement;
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
        units += (byte & 0xC0) != 0x80;  // a character's first byte
        units += byte >= 0xF0;           // which starts four bytes: a surrogate pair
    }
    return units;
}

std::optional<std::string> utf8_to_cp1251(std::string_view utf8) {
    std::string out;
    // UTF-8 takes at least one byte per character, and each character gives at most one byte here,
    // so the output never outgrows this reserve.
    out.reserve(utf8.size());
    bool complete = true;
    // The scan keeps going after a miss. The result is all or nothing: any character without a
    // byte, including the U+FFFD of a malformed sequence, makes the result empty.
    for_each_utf8_character(utf8, [&](char32_t c) {
        if (auto byte = unicode_to_cp1251(c)) {
            out.push_back(static_cast<char>(*byte));
        } else {
            complete = false;
        }
    });
    if (!complete) {
        return std::nullopt;
    }
    return out;
}

std::string cp1251_to_utf8(std::string_view bytes) {
    std::string out;
    // This is only a lower bound: bytes from 0x80 up become two or three UTF-8 bytes.
    out.reserve(bytes.size());
    for (char byte : bytes) {
        append_utf8(out, cp1251_to_unicode(static_cast<unsigned char>(byte)));
    }
    return out;
}

}  // namespace carving
