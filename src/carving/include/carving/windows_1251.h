#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace carving {

// Windows-1251, the single-byte code page of the window's texts and of list
// files. Text inside the program is UTF-8; these convert at the edges.

// The Unicode character that byte stands for (0x98, unassigned, gives U+FFFD).
char32_t cp1251_to_unicode(unsigned char byte);

// The same for Windows-1252, the code page of RTF documents written on
// Western systems (its five unassigned bytes give U+FFFD).
char32_t cp1252_to_unicode(unsigned char byte);

// The byte that stands for the character, or nothing when the code page lacks it.
std::optional<unsigned char> unicode_to_cp1251(char32_t character);

// Appends the UTF-8 encoding of one character.
void append_utf8(std::string& out, char32_t character);

// Decodes UTF-8; a malformed sequence yields U+FFFD for its first byte.
// Calls sink(char32_t) for each character.
template <typename Sink>
void for_each_utf8_character(std::string_view text, Sink&& sink);

// Appends UTF-8 text with each malformed sequence as U+FFFD, so that what
// was appended is valid UTF-8 whatever the bytes were.
void append_valid_utf8(std::string& out, std::string_view text);

// How many UTF-16 code units valid UTF-8 text takes: one a character, two
// for a character beyond U+FFFF.
std::size_t utf16_length(std::string_view utf8);

// Every character of UTF-8 text in Windows-1251, or nothing if one is missing.
std::optional<std::string> utf8_to_cp1251(std::string_view utf8);

// Windows-1251 bytes as UTF-8 text.
std::string cp1251_to_utf8(std::string_view bytes);

// One character decoded from the front of text; advances text past it.
char32_t pop_utf8_character(std::string_view& text);

template <typename Sink>
void for_each_utf8_character(std::string_view text, Sink&& sink) {
    while (!text.empty()) {
        sink(pop_utf8_character(text));
    }
}

}  // namespace carving
