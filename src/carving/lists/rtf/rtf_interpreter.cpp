#include "carving/lists/rtf/rtf_interpreter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "carving/text/code_pages.h"
#include "carving/text/utf8.h"

namespace carving {
namespace {

bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

void RtfInterpreter::interpret(const RtfToken& token) {
    switch (token.kind) {
        case RtfToken::Kind::kText:
            take_text(token.text);
            break;
        case RtfToken::Kind::kOtherText:
            take_other_text(token.text);
            break;
        case RtfToken::Kind::kGroupStart:
            open_group();
            break;
        case RtfToken::Kind::kGroupEnd:
            close_group();
            break;
        case RtfToken::Kind::kControlWord:
            take_word(token);
            break;
        case RtfToken::Kind::kControlSymbol:
            take_symbol(token.byte);
            break;
        case RtfToken::Kind::kHexByte:
            take_escaped_byte(token.byte);
            break;
        case RtfToken::Kind::kBinary:
            consume_fallback();  // with its data, \bin counts as one fallback character
            break;
    }
}

// Held UTF-8 bytes or a held high surrogate are given out before the sink closes its last line.
void RtfInterpreter::finish() {
    settle_pending();
    sink_.finish();
}

// An inner group starts with the outer state unchanged, so that state is what gets saved. With no
// change between them, "{{{" leaves one entry counting 3, not three entries; each close counts
// down and pops the entry at zero.
void RtfInterpreter::open_group() {
    fallback_left_ = 0;
    ++depth_;
    if (!saved_.empty() && saved_.back().group == group_) {
        ++saved_.back().count;
    } else {
        saved_.push_back({group_, 1});
    }
}

void RtfInterpreter::close_group() {
    fallback_left_ = 0;
    if (depth_ == 0) {
        return;  // a stray closing brace before any group
    }
    // The outermost close only marks the end; group_ and saved_ are left as they were.
    if (--depth_ == 0) {
        ended_ = true;
        return;
    }
    group_ = saved_.back().group;
    if (--saved_.back().count == 0) {
        saved_.pop_back();
    }
}

void RtfInterpreter::take_text(std::string_view text) {
    if (group_.destination != Destination::kText) {
        return;  // nothing but control words and braces matters here
    }
    // Each character of the text counts as one fallback character.
    const auto fallback = static_cast<std::size_t>(
        std::min<std::int64_t>(fallback_left_, static_cast<std::int64_t>(text.size())));
    fallback_left_ -= static_cast<std::int64_t>(fallback);
    text.remove_prefix(fallback);
    if (!text.empty()) {
        emit_ascii(text);
    }
}

void RtfInterpreter::take_other_text(std::string_view text) {
    if (group_.destination != Destination::kText) {
        return;
    }
    for (const char byte : text) {
        take_raw_byte(static_cast<unsigned char>(byte));
    }
}

void RtfInterpreter::take_raw_byte(unsigned char byte) {
    if (consume_fallback()) {
        return;
    }
    if (byte < 0x80) {
        emit_character(byte);  // a tab or DEL
    } else if (raw_bytes_ == RtfRawBytes::kCodePage) {
        take_escaped_byte(byte);
    } else {
        hold_utf8_byte(byte);
    }
}

void RtfInterpreter::take_symbol(unsigned char symbol) {
    // The fallback check comes first, so a symbol uses up one fallback character even inside a
    // skipped group.
    if (consume_fallback() || group_.destination == Destination::kSkipped) {
        return;
    }
    // \* marks this group and its inner groups as skipped, in the font table too; close_group
    // restores the outer destination.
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
            emit_character(symbol);
            break;
        case '~':
            emit_character(0x00A0);
            break;
        case '_':
            emit_character(0x2011);
            break;
        case '\r':
        case '\n':
            emit_line_end();
            break;
        default:
            break;  // \- (optional hyphen) and the rest show nothing
    }
}

void RtfInterpreter::take_escaped_byte(unsigned char byte) {
    if (consume_fallback() || group_.destination != Destination::kText) {
        return;
    }
    emit_character(current_code_page() == CodePage::kWindows1252 ? cp1252_to_unicode(byte)
                                                                 : cp1251_to_unicode(byte));
}

void RtfInterpreter::take_word(const RtfToken& token) {
    const RtfControlWord* known = find_rtf_control_word(token.text);
    // consume_fallback runs before the name is tested, so an unknown control word also counts as
    // one fallback character.
    if (consume_fallback() || known == nullptr) {
        return;
    }
    switch (group_.destination) {
        case Destination::kSkipped:
            return;
        case Destination::kFontTable:
            take_font_table_word(*known, token);
            return;
        case Destination::kText:
            take_text_word(*known, token);
            return;
    }
}

void RtfInterpreter::take_text_word(const RtfControlWord& word, const RtfToken& token) {
    using enum RtfAction;
    const bool set = token.has_parameter;
    switch (word.action) {
        case kEndLine:
            emit_line_end();
            break;
        case kCharacter:
            emit_character(word.character);
            break;
        case kSkipDestination:
            group_.destination = Destination::kSkipped;
            break;
        case kFontTable:
            group_.destination = Destination::kFontTable;
            break;
        case kFont:
            // Without digits \f keeps the font; \plain sets -1, which current_code_page reads as
            // the \deff font.
            group_.font = set ? token.parameter : group_.font;
            break;
        case kDefaultFont:
            default_font_ = set ? token.parameter : default_font_;
            break;
        case kCodePage:
            if (set) {
                // Only 1252 gives Windows-1252; any other \ansicpg value gives Windows-1251, the
                // same as no \ansicpg at all.
                document_code_page_ =
                    token.parameter == 1252 ? CodePage::kWindows1252 : CodePage::kWindows1251;
            }
            break;
        case kPlain:
            group_.font = -1;
            break;
        case kUnicode:
            if (set) {
                take_unicode(token.parameter);
            }
            break;
        case kFallbackCount:
            group_.fallback_count = set ? std::max(token.parameter, 0) : group_.fallback_count;
            break;
        case kFontCharset:
            break;
    }
}

void RtfInterpreter::take_font_table_word(const RtfControlWord& word, const RtfToken& token) {
    if (word.action == RtfAction::kSkipDestination) {
        group_.destination = Destination::kSkipped;
    } else if (word.action == RtfAction::kFont && token.has_parameter) {
        // The font stays set until the next \f, so \fcharset applies to the font last named; for
        // example, {\f1\fnil\fcharset204 Arial;} maps font 1 to Windows-1251.
        font_being_defined_ = token.parameter;
    } else if (word.action == RtfAction::kFontCharset && token.has_parameter) {
        // ANSI and Russian are the character sets read here; a font of any
        // other takes the document's code page.
        if (token.parameter == 0) {
            font_code_pages_[font_being_defined_] = CodePage::kWindows1252;
        } else if (token.parameter == 204) {
            font_code_pages_[font_being_defined_] = CodePage::kWindows1251;
        } else {
            // With no entry, the font follows document_code_page_ at lookup time, so a later
            // \ansicpg still reaches it.
            font_code_pages_.erase(font_being_defined_);
        }
    }
}

void RtfInterpreter::take_unicode(std::int32_t parameter) {
    // A signed 16-bit number; negative values stand for units from 0x8000 up.
    take_utf16_unit(parameter >= -0x8000 && parameter <= 0xFFFF
                        ? static_cast<char32_t>(parameter < 0 ? parameter + 0x10000 : parameter)
                        : kReplacementCharacter);
    fallback_left_ = group_.fallback_count;
}

void RtfInterpreter::take_utf16_unit(char32_t unit) {
    if (is_low_surrogate(unit) && high_surrogate_ != 0) {
        const char32_t character = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
        high_surrogate_ = 0;
        sink_.append_character(character);
        return;
    }
    // Any other unit breaks a pair: the held high half goes out as kReplacementCharacter before
    // this unit.
    settle_pending();
    if (is_high_surrogate(unit)) {
        high_surrogate_ = unit;
    } else {
        sink_.append_character(unit);  // a lone low surrogate becomes U+FFFD
    }
}

void RtfInterpreter::hold_utf8_byte(unsigned char byte) {
    if (high_surrogate_ != 0) {
        settle_pending();  // the lone surrogate comes before these bytes
    }
    // When the fourth byte arrives, one character is decoded from the front and the leftover bytes
    // move to the start, leaving room for the next byte.
    pending_utf8_[pending_utf8_size_++] = static_cast<char>(byte);
    if (pending_utf8_size_ == sizeof pending_utf8_) {
        std::string_view bytes(pending_utf8_, pending_utf8_size_);
        sink_.append_character(pop_utf8_character(bytes));
        std::memmove(pending_utf8_, bytes.data(), bytes.size());
        pending_utf8_size_ = bytes.size();
    }
}

bool RtfInterpreter::consume_fallback() {
    if (fallback_left_ == 0) {
        return false;
    }
    --fallback_left_;
    return true;
}

RtfInterpreter::CodePage RtfInterpreter::current_code_page() const {
    // For example, with \deff0 and font 0 given \fcharset204, text under no \f reads as
    // Windows-1251; a font missing from the map uses document_code_page_.
    const auto found = font_code_pages_.find(group_.font >= 0 ? group_.font : default_font_);
    return found != font_code_pages_.end() ? found->second : document_code_page_;
}

void RtfInterpreter::emit_ascii(std::string_view text) {
    settle_pending();
    sink_.append_ascii(text);
}

void RtfInterpreter::emit_character(char32_t character) {
    settle_pending();
    sink_.append_character(character);
}

void RtfInterpreter::emit_line_end() {
    settle_pending();
    sink_.end_line();
}

void RtfInterpreter::settle_pending() {
    if (pending_utf8_size_ > 0) {
        for_each_utf8_character(std::string_view(pending_utf8_, pending_utf8_size_),
                                [&](char32_t c) { sink_.append_character(c); });
        pending_utf8_size_ = 0;
    }
    if (high_surrogate_ != 0) {
        sink_.append_character(kReplacementCharacter);
        high_surrogate_ = 0;
    }
}

}  // namespace carving
