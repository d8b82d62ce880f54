/*
 * Holds a table, sorted by name, that maps RTF control words to an RtfAction, along with the
 * character that each character word stands for. Lookup is a binary search by name, and a name not
 * in the table yields nullptr.
 */
#include "carving/rtf_control_words.h"

#include <algorithm>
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

// Orders entries by name alone, for both the sort check and the search.
constexpr bool by_name(const RtfControlWord& a, const RtfControlWord& b) {
    return a.name < b.name;
}
// Fails the build if an entry is added out of order, because lower_bound in find_rtf_control_word
// needs the table sorted.
static_assert(std::is_sorted(std::begin(kControlWords), std::end(kControlWords), by_name));

}  // namespace

// Returns a pointer into the static table, valid for the life of the program, or nullptr; the
// match is exact and case-sensitive.
const RtfControlWord* find_rtf_control_word(std::string_view name) {
    // The probe entry carries only the name; its action plays no part in the comparison.
    const auto* found = std::lower_bound(std::begin(kControlWords), std::end(kControlWords),
                                         RtfControlWord{name, kPlain}, by_name);
    // lower_bound lands on the first entry not below the name, which may only share a prefix with
    // it. For "fo" it lands on "fonttbl", which fails the equality test, so the result is nullptr.
    return found != std::end(kControlWords) && found->name == name ? found : nullptr;
}

}  // namespace carving
