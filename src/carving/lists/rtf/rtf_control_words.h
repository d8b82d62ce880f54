#pragma once

#include <cstdint>
#include <string_view>

namespace carving {

// What a control word does to the text of a document.
enum class RtfAction : std::uint8_t {
    kEndLine,
    kCharacter,
    kSkipDestination,
    kFontTable,
    kFont,
    kFontCharset,
    kDefaultFont,
    kCodePage,
    kPlain,
    kUnicode,
    kFallbackCount,
};

struct RtfControlWord {
    std::string_view name;
    RtfAction action;
    char32_t character = 0;  // kCharacter: the character the word stands for
};

// The control words that matter for the text, or null for any other name,
// which the text ignores. The destinations among them carry no body text.
const RtfControlWord* find_rtf_control_word(std::string_view name);

}  // namespace carving
