#include "carving/lists/rtf/rtf_control_words.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace carving {
namespace {

using enum RtfAction;

// Most writers also mark the destinations listed here with \*, which skips
// them whatever their name; these are the ones some writers leave unmarked.
constexpr RtfControlWord kControlWords[] = {
    {"aftncn", kSkipDestination},
    {"aftnsep", kSkipDestination},
    {"aftnsepc", kSkipDestination},
    {"annotation", kSkipDestination},
    {"ansicpg", kCodePage},
    {"atnauthor", kSkipDestination},
    {"atnid", kSkipDestination},
    {"author", kSkipDestination},
    {"bkmkend", kSkipDestination},
    {"bkmkstart", kSkipDestination},
    {"bullet", kCharacter, 0x2022},
    {"colortbl", kSkipDestination},
    {"comment", kSkipDestination},
    {"deff", kDefaultFont},
    {"do", kSkipDestination},
    {"emdash", kCharacter, 0x2014},
    {"emspace", kCharacter, 0x2003},
    {"endash", kCharacter, 0x2013},
    {"enspace", kCharacter, 0x2002},
    {"f", kFont},
    {"fcharset", kFontCharset},
    {"fldinst", kSkipDestination},
    {"fonttbl", kFontTable},
    {"footer", kSkipDestination},
    {"footerf", kSkipDestination},
    {"footerl", kSkipDestination},
    {"footerr", kSkipDestination},
    {"footnote", kSkipDestination},
    {"ftncn", kSkipDestination},
    {"ftnsep", kSkipDestination},
    {"ftnsepc", kSkipDestination},
    {"header", kSkipDestination},
    {"headerf", kSkipDestination},
    {"headerl", kSkipDestination},
    {"headerr", kSkipDestination},
    {"info", kSkipDestination},
    {"ldblquote", kCharacter, 0x201C},
    {"line", kEndLine},
    {"listoverridetable", kSkipDestination},
    {"listtable", kSkipDestination},
    {"listtext", kSkipDestination},
    {"lquote", kCharacter, 0x2018},
    {"ltrmark", kCharacter, 0x200E},
    {"nonshppict", kSkipDestination},
    {"object", kSkipDestination},
    {"par", kEndLine},
    {"pict", kSkipDestination},
    {"plain", kPlain},
    {"pn", kSkipDestination},
    {"pntext", kSkipDestination},
    {"pntxta", kSkipDestination},
    {"pntxtb", kSkipDestination},
    {"private", kSkipDestination},
    {"qmspace", kCharacter, 0x2005},
    {"rdblquote", kCharacter, 0x201D},
    {"revtbl", kSkipDestination},
    {"rquote", kCharacter, 0x2019},
    {"rtlmark", kCharacter, 0x200F},
    {"rxe", kSkipDestination},
    {"sect", kEndLine},
    {"shp", kSkipDestination},
    {"stylesheet", kSkipDestination},
    {"tab", kCharacter, U'\t'},
    {"tc", kSkipDestination},
    {"template", kSkipDestination},
    {"txe", kSkipDestination},
    {"u", kUnicode},
    {"uc", kFallbackCount},
    {"xe", kSkipDestination},
    {"zwbo", kCharacter, 0x200B},
    {"zwj", kCharacter, 0x200D},
    {"zwnbo", kCharacter, 0xFEFF},
    {"zwnj", kCharacter, 0x200C},
};

// The length and the first and last letters tell the known words nearly
// apart, and cost three loads.
constexpr std::size_t hash_of(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    const auto first = static_cast<unsigned char>(name.front());
    const auto last = static_cast<unsigned char>(name.back());
    return name.size() * 37 + first * 11 + last * 3;
}

// An open-addressing table over the words, since a document has a control
// word every few bytes: for each slot, 1 + the index of its word in
// kControlWords, or 0 when empty; a word that collides takes the next free slot.
constexpr std::size_t kSlots = 256;
static_assert(std::size(kControlWords) * 3 < kSlots && std::size(kControlWords) < 255);

constexpr std::array<std::uint8_t, kSlots> kSlotOfWord = [] {
    std::array<std::uint8_t, kSlots> slots{};
    for (std::size_t i = 0; i < std::size(kControlWords); ++i) {
        std::size_t slot = hash_of(kControlWords[i].name) % kSlots;
        while (slots[slot] != 0) {
            slot = (slot + 1) % kSlots;
        }
        slots[slot] = static_cast<std::uint8_t>(i + 1);
    }
    return slots;
}();

// Names are short: a loop costs less than a call of memcmp.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

const RtfControlWord* find_rtf_control_word(std::string_view name) {
    for (std::size_t slot = hash_of(name) % kSlots; kSlotOfWord[slot] != 0;
         slot = (slot + 1) % kSlots) {
        const RtfControlWord& word = kControlWords[kSlotOfWord[slot] - 1];
        if (same_name(word.name, name)) {
            return &word;
        }
    }
    return nullptr;
}

}  // namespace carving
