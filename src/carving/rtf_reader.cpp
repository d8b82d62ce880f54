/*
 * Turns RTF bytes, fed in chunks of any size, into lines of UTF-8 text, stopping at the brace that
 * closes the outermost group. RtfTextReader forwards to a Parser whose byte-level lexer keeps its
 * state between feed calls, so a control word, hex escape or \bin run may be split across chunks.
 * Known control words map through a sorted table to actions: end a line, add a character, skip a
 * destination, read the font table or set a code page. A run-length stack of group states brings
 * these back at each closing brace. Escaped bytes decode through the current font's code page, raw
 * high bytes either that way or as UTF-8, and finish flushes the last line.
 */
#include "carving/rtf_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "carving/windows_1251.h"

namespace carving {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; from 0xA0 on the code page is Latin-1.
constexpr std::array<char32_t, 32> kWindows1252Controls = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Outside 0x80..0x9F a byte is its own code point, so 0xE9 gives U+00E9.
char32_t cp1252_to_unicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252Controls[byte - 0x80] : char32_t{byte};
}

enum class Action : std::uint8_t {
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
    kBinary,
};

struct ControlWord {
    std::string_view name;
    Action action;
    // Read only for kCharacter entries; the others leave it zero.
    char32_t character = 0;
};

// The control words that matter for the text; every other one is ignored.
// The destinations listed carry no body text; most writers also mark such
// groups with \*, which skips them whatever their name.
constexpr ControlWord kControlWords[] = {
    {"aftncn", Action::kSkipDestination},
    {"aftnsep", Action::kSkipDestination},
    {"aftnsepc", Action::kSkipDestination},
    {"annotation", Action::kSkipDestination},
    {"ansicpg", Action::kCodePage},
    {"atnauthor", Action::kSkipDestination},
    {"atnid", Action::kSkipDestination},
    {"author", Action::kSkipDestination},
    {"bin", Action::kBinary},
    {"bkmkend", Action::kSkipDestination},
    {"bkmkstart", Action::kSkipDestination},
    {"bullet", Action::kCharacter, 0x2022},
    {"colortbl", Action::kSkipDestination},
    {"comment", Action::kSkipDestination},
    {"deff", Action::kDefaultFont},
    {"do", Action::kSkipDestination},
    {"emdash", Action::kCharacter, 0x2014},
    {"emspace", Action::kCharacter, 0x2003},
    {"endash", Action::kCharacter, 0x2013},
    {"enspace", Action::kCharacter, 0x2002},
    {"f", Action::kFont},
    {"fcharset", Action::kFontCharset},
    {"fldinst", Action::kSkipDestination},
    {"fonttbl", Action::kFontTable},
    {"footer", Action::kSkipDestination},
    {"footerf", Action::kSkipDestination},
    {"footerl", Action::kSkipDestination},
    {"footerr", Action::kSkipDestination},
    {"footnote", Action::kSkipDestination},
    {"ftncn", Action::kSkipDestination},
    {"ftnsep", Action::kSkipDestination},
    {"ftnsepc", Action::kSkipDestination},
    {"header", Action::kSkipDestination},
    {"headerf", Action::kSkipDestination},
    {"headerl", Action::kSkipDestination},
    {"headerr", Action::kSkipDestination},
    {"info", Action::kSkipDestination},
    {"ldblquote", Action::kCharacter, 0x201C},
    {"line", Action::kEndLine},
    {"listoverridetable", Action::kSkipDestination},
    {"listtable", Action::kSkipDestination},
    {"listtext", Action::kSkipDestination},
    {"lquote", Action::kCharacter, 0x2018},
    {"ltrmark", Action::kCharacter, 0x200E},
    {"nonshppict", Action::kSkipDestination},
    {"object", Action::kSkipDestination},
    {"par", Action::kEndLine},
    {"pict", Action::kSkipDestination},
    {"plain", Action::kPlain},
    {"pn", Action::kSkipDestination},
    {"pntext", Action::kSkipDestination},
    {"pntxta", Action::kSkipDestination},
    {"pntxtb", Action::kSkipDestination},
    {"private", Action::kSkipDestination},
    {"qmspace", Action::kCharacter, 0x2005},
    {"rdblquote", Action::kCharacter, 0x201D},
    {"revtbl", Action::kSkipDestination},
    {"rquote", Action::kCharacter, 0x2019},
    {"rtlmark", Action::kCharacter, 0x200F},
    {"rxe", Action::kSkipDestination},
    {"sect", Action::kEndLine},
    {"shp", Action::kSkipDestination},
    {"stylesheet", Action::kSkipDestination},
    {"tab", Action::kCharacter, U'\t'},
    {"tc", Action::kSkipDestination},
    {"template", Action::kSkipDestination},
    {"txe", Action::kSkipDestination},
    {"u", Action::kUnicode},
    {"uc", Action::kFallbackCount},
    {"xe", Action::kSkipDestination},
    {"zwbo", Action::kCharacter, 0x200B},
    {"zwj", Action::kCharacter, 0x200D},
    {"zwnbo", Action::kCharacter, 0xFEFF},
    {"zwnj", Action::kCharacter, 0x200C},
};

constexpr bool by_name(const ControlWord& a, const ControlWord& b) {
    return a.name < b.name;
}
// find_control_word's lower_bound needs name order; an entry added out of place fails the build.
static_assert(std::is_sorted(std::begin(kControlWords), std::end(kControlWords), by_name));

// Returns the entry whose name matches exactly, or nullptr; a prefix hit such as "fo" landing on
// "fonttbl" fails the equality test.
const ControlWord* find_control_word(std::string_view name) {
    const auto* found = std::lower_bound(std::begin(kControlWords), std::end(kControlWords),
                                         ControlWord{name, Action::kPlain}, by_name);
    return found != std::end(kControlWords) && found->name == name ? found : nullptr;
}

bool is_letter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool is_digit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

// Returns the value of a hex digit in either case, or -1, which the lexer takes as the end of a \'
// escape.
int hex_value(unsigned char byte) {
    if (is_digit(byte)) {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return -1;
}

// Printable ASCII that stands for itself in RTF text.
constexpr std::array<bool, 256> kPlainText = [] {
    std::array<bool, 256> plain{};
    for (int byte = 0x20; byte < 0x7F; ++byte) {
        // Control bytes and bytes from 0x80 up stay false, so take_byte handles them one at a
        // time.
        plain[static_cast<std::size_t>(byte)] = byte != '\\' && byte != '{' && byte != '}';
    }
    return plain;
}();

bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

// Holds all parsing state so that it lasts across feed calls; feed may run any number of times
// before finish.
class RtfTextReader::Parser {
  public:
    explicit Parser(RawBytes raw_bytes) noexcept : raw_bytes_(raw_bytes) {}

    void feed(std::string_view bytes);
    PositionList finish();

  private:
    // kText adds to the line, kFontTable reads font numbers and charsets, and kSkipped drops
    // everything but braces and \bin data.
    enum class Destination : std::uint8_t { kText, kFontTable, kSkipped };
    enum class CodePage : std::uint8_t { kWindows1251, kWindows1252 };
    // Where the lexer is inside a token; a token cut off at the end of a chunk resumes from here.
    enum class Lexer : std::uint8_t {
        kText,
        kBackslash,
        kWord,
        kParameter,
        kHexFirst,
        kHexSecond,
        kBinary,
    };

    // What a group sets for itself and its inner groups.
    struct Group {
        Destination destination = Destination::kText;
        std::int32_t fallback_count = 1;  // \ucN
        std::int32_t font = -1;           // \fN; -1 is the default font (\deffN)
        bool operator==(const Group&) const = default;
    };
    // One run in the stack of saved states. The counts of all runs add up to depth_, so
    // close_group always finds an entry while depth_ is above one.
    struct SavedGroups {
        Group group;
        std::size_t count;  // this many nested groups saved the same state
    };

    std::size_t take_text(std::string_view bytes);
    void take_byte(unsigned char byte);
    void open_group();
    void close_group();
    void take_symbol(unsigned char symbol);
    void take_word();
    void take_text_word(const ControlWord& word, bool has_parameter, std::int32_t parameter);
    void take_font_table_word(const ControlWord& word, bool has_parameter, std::int32_t parameter);
    void take_escaped_byte(unsigned char byte);
    void take_raw_byte(unsigned char byte);
    bool skipping_fallback();

    CodePage code_page() const;
    void append_character(char32_t character);
    void append_utf16(char32_t unit);
    std::string& line();
    void end_line();

    // kCodePage decodes unescaped bytes from 0x80 up the same way as \' escapes; any other value
    // gathers them as UTF-8.
    RawBytes raw_bytes_;
    Lexer lexer_ = Lexer::kText;
    // Set once the outermost group closes; from then on feed reads nothing more.
    bool ended_ = false;

    // The control word being read.
    static constexpr std::size_t kLongestWord = 32;
    // Letters past kLongestWord are counted in word_length_ but not stored, so such a word never
    // matches the table.
    char word_[kLongestWord] = {};
    std::size_t word_length_ = 0;
    bool parameter_negative_ = false;
    bool parameter_has_digits_ = false;
    // Magnitude only; parameter_negative_ carries the sign until take_word applies it.
    std::int64_t parameter_ = 0;
    unsigned char hex_high_ = 0;
    // Bytes of \bin data still to skip, possibly over several feed calls.
    std::uint64_t binary_left_ = 0;

    Group group_;
    std::vector<SavedGroups> saved_;
    // Open groups: zero before the first brace and again once the outermost one closes.
    std::uint64_t depth_ = 0;
    std::int64_t fallback_left_ = 0;

    // Stays in use until \ansicpg names another page.
    CodePage document_code_page_ = CodePage::kWindows1251;
    std::int32_t default_font_ = 0;
    // Font number from the last \fN in the font table; a \fcharset applies to it, or to 0 if no \f
    // came yet.
    std::int32_t font_being_defined_ = 0;
    // Only fonts with charset 0 or 204 get an entry; code_page falls back to the document's page
    // for every other font.
    std::unordered_map<std::int32_t, CodePage> font_code_pages_;

    std::string line_;
    std::string pending_utf8_;     // raw UTF-8 bytes not yet decoded
    char32_t high_surrogate_ = 0;  // waiting for its low half
    PositionList lines_;
};

RtfTextReader::RtfTextReader(RawBytes raw_bytes) : parser_(std::make_unique<Parser>(raw_bytes)) {}
RtfTextReader::RtfTextReader(RtfTextReader&&) noexcept = default;
RtfTextReader& RtfTextReader::operator=(RtfTextReader&&) noexcept = default;
RtfTextReader::~RtfTextReader() = default;

void RtfTextReader::feed(std::string_view bytes) {
    parser_->feed(bytes);
}

PositionList RtfTextReader::finish() {
    return parser_->finish();
}

// Runs the lexer over one chunk. Each state either consumes bytes or switches state without
// consuming, so a byte that ends a token is read again by the next state.
void RtfTextReader::Parser::feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && !ended_) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        switch (lexer_) {
            case Lexer::kText:
                // take_text always consumes at least one byte, and the loop condition keeps its
                // input non-empty.
                i += take_text(bytes.substr(i));
                break;
            case Lexer::kBackslash:
                ++i;
                // A letter starts a control word, so the parameter left from the previous word is
                // reset.
                if (is_letter(byte)) {
                    word_[0] = static_cast<char>(byte);
                    word_length_ = 1;
                    parameter_negative_ = false;
                    parameter_has_digits_ = false;
                    parameter_ = 0;
                    lexer_ = Lexer::kWord;
                } else if (byte == '\'') {
                    lexer_ = Lexer::kHexFirst;
                } else {
                    // Any other byte is a control symbol, such as \~, \* or a backslash before a
                    // line break.
                    lexer_ = Lexer::kText;
                    take_symbol(byte);
                }
                break;
            case Lexer::kWord:
                if (is_letter(byte)) {
                    if (word_length_ < kLongestWord) {
                        word_[word_length_] = static_cast<char>(byte);
                    }
                    ++word_length_;
                    ++i;
                    break;
                }
                // A minus right after the name starts a negative parameter; with no digits after
                // it, the word has no parameter.
                if (byte == '-') {
                    parameter_negative_ = true;
                    lexer_ = Lexer::kParameter;
                    ++i;
                    break;
                }
                if (is_digit(byte)) {
                    lexer_ = Lexer::kParameter;  // which reads this digit
                    break;
                }
                // Any other byte ends the word and is left unconsumed, to be read again as text.
                if (byte == ' ') {
                    ++i;  // the delimiter belongs to the word
                }
                take_word();
                break;
            case Lexer::kParameter:
                if (is_digit(byte)) {
                    // Beyond ten digits the value is clamped anyway.
                    if (parameter_ < std::int64_t{10'000'000'000}) {
                        parameter_ = parameter_ * 10 + (byte - '0');
                    }
                    parameter_has_digits_ = true;
                    ++i;
                    break;
                }
                if (byte == ' ') {
                    ++i;
                }
                take_word();
                break;
            case Lexer::kHexFirst:
                // A non-hex byte ends the escape unconsumed, so "\'z" drops the "\'" and keeps "z"
                // as text.
                lexer_ = Lexer::kText;
                if (const int value = hex_value(byte); value >= 0) {
                    hex_high_ = static_cast<unsigned char>(value);
                    lexer_ = Lexer::kHexSecond;
                    ++i;
                }
                break;
            case Lexer::kHexSecond:
                // Example: "\'e9" gives 14 * 16 + 9 = 0xE9. If the second digit is not hex, the
                // first one is dropped.
                lexer_ = Lexer::kText;
                if (const int value = hex_value(byte); value >= 0) {
                    take_escaped_byte(static_cast<unsigned char>(hex_high_ * 16 + value));
                    ++i;
                }
                break;
            case Lexer::kBinary: {
                // Skips as much \bin data as this chunk holds; the rest waits for the next feed.
                const auto n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(binary_left_, bytes.size() - i));
                i += n;
                binary_left_ -= n;
                if (binary_left_ == 0) {
                    lexer_ = Lexer::kText;
                }
                break;
            }
        }
    }
}

PositionList RtfTextReader::Parser::finish() {
    // Completes a word left open at the end of input, such as a final "\par" with nothing after
    // it.
    if (lexer_ == Lexer::kWord || lexer_ == Lexer::kParameter) {
        take_word();
    }
    lexer_ = Lexer::kText;
    // line() settles pending UTF-8 and a waiting surrogate first, so either of these alone still
    // makes a last line.
    if (!line().empty()) {
        end_line();
    }
    return std::move(lines_);
}

std::size_t RtfTextReader::Parser::take_text(std::string_view bytes) {
    // Outside body text, whole runs of non-syntax bytes are skipped at once.
    if (group_.destination != Destination::kText) {
        // Nothing but control words and braces matters here.
        const std::size_t run = std::min(bytes.find_first_of("\\{}"), bytes.size());
        if (run > 0) {
            return run;
        }
    } else if (fallback_left_ == 0) {
        // Printable ASCII goes straight to the line. While fallback characters remain, this path
        // is off so that each byte is counted on its own.
        std::size_t run = 0;
        while (run < bytes.size() && kPlainText[static_cast<unsigned char>(bytes[run])]) {
            ++run;
        }
        if (run > 0) {
            line().append(bytes.substr(0, run));
            return run;
        }
    }
    // Syntax, control and high bytes, and any byte while a fallback is pending, go through
    // take_byte one at a time.
    take_byte(static_cast<unsigned char>(bytes.front()));
    return 1;
}

void RtfTextReader::Parser::take_byte(unsigned char byte) {
    switch (byte) {
        case '\\':
            lexer_ = Lexer::kBackslash;
            return;
        case '{':
            open_group();
            return;
        case '}':
            close_group();
            return;
        default:
            break;
    }
    // Raw control characters, CR and LF among them, are not text; a tab is.
    if (byte < 0x20 && byte != '\t') {
        return;
    }
    // The fallback check comes first, so a dropped byte counts even outside body text; control
    // bytes returned above never count.
    if (skipping_fallback() || group_.destination != Destination::kText) {
        return;
    }
    // Bytes from 0x80 up go to take_raw_byte, which decodes them by code page or gathers them as
    // UTF-8.
    if (byte < 0x80) {
        line().push_back(static_cast<char>(byte));
    } else {
        take_raw_byte(byte);
    }
}

// Saves the current state for the closing brace; the new group starts from it and may change it.
// Example: "{{{" with nothing changed between them leaves one run with count 3.
void RtfTextReader::Parser::open_group() {
    fallback_left_ = 0;
    ++depth_;
    if (!saved_.empty() && saved_.back().group == group_) {
        ++saved_.back().count;
    } else {
        saved_.push_back({group_, 1});
    }
}

void RtfTextReader::Parser::close_group() {
    fallback_left_ = 0;
    if (depth_ == 0) {
        return;  // a stray closing brace before any group
    }
    // The outermost group's saved state is never restored, because nothing after its closing brace
    // is read.
    if (--depth_ == 0) {
        ended_ = true;
        return;
    }
    group_ = saved_.back().group;
    // Drops the run once every group that shared it has closed.
    if (--saved_.back().count == 0) {
        saved_.pop_back();
    }
}

void RtfTextReader::Parser::take_symbol(unsigned char symbol) {
    if (skipping_fallback() || group_.destination == Destination::kSkipped) {
        return;
    }
    // \* skips the whole group, both in body text and in the font table.
    if (symbol == '*') {
        group_.destination = Destination::kSkipped;
        return;
    }
    if (group_.destination != Destination::kText) {
        return;
    }
    switch (symbol) {
        case '\\':
        case '{':
        case '}':
            append_character(symbol);
            break;
        case '~':
            append_character(0x00A0);
            break;
        case '_':
            append_character(0x2011);
            break;
        // A backslash before a raw line break ends the line, as \par does.
        case '\r':
        case '\n':
            end_line();
            break;
        default:
            break;  // \- (optional hyphen) and the rest show nothing
    }
}

// The lexer returns to text before the lookup so that \bin can switch it to kBinary.
void RtfTextReader::Parser::take_word() {
    lexer_ = Lexer::kText;
    // Words longer than kLongestWord skip the lookup and count as unknown.
    const ControlWord* known =
        word_length_ <= kLongestWord ? find_control_word({word_, word_length_}) : nullptr;
    const bool has_parameter = parameter_has_digits_;
    const auto parameter = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        parameter_negative_ ? -parameter_ : parameter_, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    // \bin is handled in every destination, so its data, which may hold braces, is skipped even
    // inside skipped groups and never reaches open_group or close_group.
    if (known != nullptr && known->action == Action::kBinary) {
        // The data is raw bytes, braces included, in any destination; with
        // it, \bin counts as one fallback character.
        skipping_fallback();
        // With no parameter, or a parameter of zero, no data follows.
        if (has_parameter && parameter > 0) {
            binary_left_ = static_cast<std::uint64_t>(parameter);
            lexer_ = Lexer::kBinary;
        }
        return;
    }
    // Any control word, known or not, uses up one fallback character before it can act.
    if (skipping_fallback() || known == nullptr) {
        return;
    }
    switch (group_.destination) {
        case Destination::kSkipped:
            return;
        case Destination::kFontTable:
            take_font_table_word(*known, has_parameter, parameter);
            return;
        case Destination::kText:
            take_text_word(*known, has_parameter, parameter);
            return;
    }
}

// Skip and font-table words change only the current group's destination, so their effect ends at
// that group's closing brace.
void RtfTextReader::Parser::take_text_word(const ControlWord& word, bool has_parameter,
                                           std::int32_t parameter) {
    switch (word.action) {
        case Action::kEndLine:
            end_line();
            break;
        case Action::kCharacter:
            append_character(word.character);
            break;
        case Action::kSkipDestination:
            group_.destination = Destination::kSkipped;
            break;
        case Action::kFontTable:
            group_.destination = Destination::kFontTable;
            break;
        case Action::kFont:
            if (has_parameter) {
                group_.font = parameter;
            }
            break;
        case Action::kDefaultFont:
            if (has_parameter) {
                default_font_ = parameter;
            }
            break;
        // Only 1252 is told apart; every other \ansicpg value selects 1251.
        case Action::kCodePage:
            if (has_parameter) {
                document_code_page_ =
                    parameter == 1252 ? CodePage::kWindows1252 : CodePage::kWindows1251;
            }
            break;
        case Action::kPlain:
            group_.font = -1;
            break;
        // A negative parameter is the signed form of a 16-bit unit: -3913 gives -3913 + 65536 =
        // 61623. Values outside -32768..65535 become the replacement character.
        case Action::kUnicode:
            if (has_parameter) {
                append_utf16(
                    parameter >= -0x8000 && parameter <= 0xFFFF
                        ? static_cast<char32_t>(parameter < 0 ? parameter + 0x10000 : parameter)
                        : kReplacement);
                fallback_left_ = group_.fallback_count;
            }
            break;
        case Action::kFallbackCount:
            if (has_parameter) {
                group_.fallback_count = std::max(parameter, 0);
            }
            break;
        case Action::kFontCharset:
        case Action::kBinary:
            break;
    }
}

// Only fonts and their charsets matter in the font table; skip words hide a group from it.
void RtfTextReader::Parser::take_font_table_word(const ControlWord& word, bool has_parameter,
                                                 std::int32_t parameter) {
    if (word.action == Action::kSkipDestination) {
        group_.destination = Destination::kSkipped;
    } else if (word.action == Action::kFont && has_parameter) {
        font_being_defined_ = parameter;
    } else if (word.action == Action::kFontCharset && has_parameter) {
        // ANSI and Russian are the character sets read here; a font of any
        // other takes the document's code page.
        if (parameter == 0) {
            // Example: "{\f1\fcharset204 ...}" maps font 1 to 1251, while charset 0 maps a font to
            // 1252.
            font_code_pages_[font_being_defined_] = CodePage::kWindows1252;
        } else if (parameter == 204) {
            font_code_pages_[font_being_defined_] = CodePage::kWindows1251;
        } else {
            // Removing the entry makes code_page use the document's page for this font.
            font_code_pages_.erase(font_being_defined_);
        }
    }
}

void RtfTextReader::Parser::take_escaped_byte(unsigned char byte) {
    if (skipping_fallback() || group_.destination != Destination::kText) {
        return;
    }
    // The byte counts as one fallback character, and it is decoded through the current font's
    // page.
    append_character(code_page() == CodePage::kWindows1252 ? cp1252_to_unicode(byte)
                                                           : cp1251_to_unicode(byte));
}

void RtfTextReader::Parser::take_raw_byte(unsigned char byte) {
    // In code-page mode a raw byte reads exactly like its \' escape.
    if (raw_bytes_ == RawBytes::kCodePage) {
        take_escaped_byte(byte);
        return;
    }
    // A waiting high surrogate is flushed first, so the output keeps the input's order.
    if (high_surrogate_ != 0) {
        line();  // settles the lone surrogate before these bytes
    }
    // The bytes are decoded only when line() is next called, so a UTF-8 sequence split across feed
    // calls is decoded whole.
    pending_utf8_.push_back(static_cast<char>(byte));
}

// Uses up one pending fallback character. Callers call it once per character, before deciding
// whether to show that character.
bool RtfTextReader::Parser::skipping_fallback() {
    if (fallback_left_ == 0) {
        return false;
    }
    --fallback_left_;
    return true;
}

// Takes the group's font, or the default font after \plain or before any \f, then that font's
// page, or else the document's page. Example: with \deff0 and font 0 at charset 0, text with no \f
// decodes as 1252.
RtfTextReader::Parser::CodePage RtfTextReader::Parser::code_page() const {
    const auto found = font_code_pages_.find(group_.font >= 0 ? group_.font : default_font_);
    return found != font_code_pages_.end() ? found->second : document_code_page_;
}

void RtfTextReader::Parser::append_character(char32_t character) {
    append_utf8(line(), character);
}

void RtfTextReader::Parser::append_utf16(char32_t unit) {
    if (is_low_surrogate(unit) && high_surrogate_ != 0) {
        // Example: 0xD83D and 0xDE00 join into 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        const char32_t character = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
        high_surrogate_ = 0;
        // Writes to line_ directly, because line() would flush the waiting high half as a
        // replacement. Pending UTF-8 is always empty while a high half waits.
        append_utf8(line_, character);
        return;
    }
    // line() flushes any earlier high half first, so two high halves in a row give a replacement
    // for the first.
    std::string& out = line();
    if (is_high_surrogate(unit)) {
        high_surrogate_ = unit;
    } else {
        append_utf8(out, unit);  // a lone low surrogate becomes U+FFFD
    }
}

// Settles both pending forms into line_ before returning it, and at most one of them is pending at
// a time. Every write that must keep input order goes through here.
std::string& RtfTextReader::Parser::line() {
    if (!pending_utf8_.empty()) {
        append_valid_utf8(line_, pending_utf8_);
        pending_utf8_.clear();
    }
    if (high_surrogate_ != 0) {
        append_utf8(line_, kReplacement);
        high_surrogate_ = 0;
    }
    return line_;
}

// Empty lines are kept too, so each \par yields one entry.
void RtfTextReader::Parser::end_line() {
    lines_.append(line());
    line_.clear();
}

}  // namespace carving
