#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace carving {

// UTF-8, the encoding of text inside the program.

// What stands for a character that cannot be decoded or has no encoding.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 encoding of one character; a surrogate or a value past
// U+10FFFF is appended as U+FFFD.
void append_utf8(std::string& out, char32_t character);

// The length of the valid UTF-8 sequence at the front of text, which must
// not be empty, or 0 when its first byte starts none (a stray continuation
// byte, an overlong form, a surrogate, a value past U+10FFFF, a sequence cut
// short).
std::size_t valid_utf8_sequence_length(std::string_view text) noexcept;

// One character decoded from the front of text, which must not be empty;
// advances text past it. A malformed sequence yields U+FFFD for its first byte.
char32_t pop_utf8_character(std::string_view& text);

// Decodes UTF-8 as pop_utf8_character does; calls sink(char32_t) for each character.
template <typename Sink>
void for_each_utf8_character(std::string_view text, Sink&& sink) {
    while (!text.empty()) {
        sink(pop_utf8_character(text));
    }
}

// Appends UTF-8 text with each malformed sequence as U+FFFD, so that what
// was appended is valid UTF-8 whatever the bytes were.
void append_valid_utf8(std::string& out, std::string_view text);

// How many UTF-16 code units valid UTF-8 text takes: one a character, two
// for a character beyond U+FFFF.
std::size_t utf16_length(std::string_view utf8);

}  // namespace carving
