#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace carving {

// Windows-1251, the single-byte code page of the window's texts and of list
// files, and Windows-1252, which RTF documents written on Western systems
// use. Text inside the program is UTF-8; these convert at the edges.

// The Unicode character that byte stands for (0x98, unassigned, gives U+FFFD).
char32_t cp1251_to_unicode(unsigned char byte);

// The same for Windows-1252 (its five unassigned bytes give U+FFFD).
char32_t cp1252_to_unicode(unsigned char byte);

// The byte that stands for the character, or nothing when the code page lacks it.
std::optional<unsigned char> unicode_to_cp1251(char32_t character);

// Windows-1251 bytes as UTF-8 text.
std::string cp1251_to_utf8(std::string_view bytes);

}  // namespace carving
