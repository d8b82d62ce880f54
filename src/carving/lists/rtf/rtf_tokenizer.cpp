/*
 * Splits RTF bytes into tokens as a resumable state machine. read_token works on the current piece
 * in input_ until it yields a token or the piece runs out, and state_ records where it stopped. A
 * control word, its parameter, a \'hh escape or \bin data may therefore continue in the next
 * piece. A word's name points into the piece while it can and is copied into kept_name_ when the
 * piece ends inside the word.
 */
#include "carving/lists/rtf/rtf_tokenizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace carving {
namespace {

bool is_letter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool is_digit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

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

enum class ByteClass : std::uint8_t { kSyntax, kIgnored, kText, kOtherText };

// Bytes below 0x20 (CR, LF and other control characters) are ignored, except the tab, which goes
// with 0x7F and up as other text. Bytes 0x20 to 0x7E are text, and the backslash and braces are
// syntax.
constexpr std::array<ByteClass, 256> kByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (std::size_t byte = 0; byte < classes.size(); ++byte) {
        classes[byte] = byte < 0x20   ? ByteClass::kIgnored
                        : byte < 0x7F ? ByteClass::kText
                                      : ByteClass::kOtherText;
    }
    classes['\t'] = ByteClass::kOtherText;
    classes['\\'] = classes['{'] = classes['}'] = ByteClass::kSyntax;
    return classes;
}();

ByteClass class_of(char byte) {
    return kByteClasses[static_cast<unsigned char>(byte)];
}

// Beyond ten digits a parameter is clamped anyway.
constexpr std::int64_t kParameterCeiling = 10'000'000'000;

}  // namespace

bool RtfTokenizer::read_token(RtfToken& token) {
    while (!input_.empty()) {
        bool produced = false;
        switch (state_) {
            case State::kText:
                produced = read_in_text(token);
                break;
            case State::kBackslash:
                produced = read_after_backslash(token);
                break;
            case State::kWord:
                produced = read_in_word(token);
                break;
            case State::kParameter:
                produced = read_in_parameter(token);
                break;
            case State::kHexFirst:
            case State::kHexSecond:
                produced = read_in_hex(token);
                break;
            case State::kBinary:
                skip_binary();
                break;
        }
        if (produced) {
            return true;
        }
    }
    return false;
}

bool RtfTokenizer::read_last_token(RtfToken& token) {
    // Only a word or its parameter can be left open at the end, since only the next byte ends it;
    // an unfinished \'hh escape or \bin data yields nothing.
    if (state_ != State::kWord && state_ != State::kParameter) {
        return false;
    }
    end_word(token);
    state_ = State::kText;
    return true;
}

bool RtfTokenizer::read_in_text(RtfToken& token) {
    switch (input_.front()) {
        case '\\':
            consume(1);
            state_ = State::kBackslash;
            return false;
        case '{':
            consume(1);
            token.kind = RtfToken::Kind::kGroupStart;
            return true;
        case '}':
            consume(1);
            token.kind = RtfToken::Kind::kGroupEnd;
            return true;
        default:
            break;
    }
    // Syntax bytes are handled above, so a run starts with a text, ignored or other-text byte and
    // stops at the first byte of another class. For example, "ab", CR LF, "cd" gives "ab", a
    // dropped ignored run, then "cd".
    const ByteClass kind = class_of(input_.front());
    std::size_t run = 1;
    while (run < input_.size() && class_of(input_[run]) == kind) {
        ++run;
    }
    const std::string_view text = input_.substr(0, run);
    consume(run);
    if (kind == ByteClass::kIgnored) {
        return false;
    }
    token.kind = kind == ByteClass::kText ? RtfToken::Kind::kText : RtfToken::Kind::kOtherText;
    token.text = text;
    return true;
}

bool RtfTokenizer::read_after_backslash(RtfToken& token) {
    const auto byte = static_cast<unsigned char>(input_.front());
    // The letter is not consumed here; read_in_word reads the whole name after the parameter
    // fields are reset.
    if (is_letter(byte)) {
        name_ = {};
        parameter_negative_ = false;
        parameter_has_digits_ = false;
        parameter_ = 0;
        state_ = State::kWord;
        return read_in_word(token);
    }
    consume(1);
    if (byte == '\'') {
        state_ = State::kHexFirst;
        return false;
    }
    // Any other byte after a backslash, raw CR and LF included, is a control symbol, and the
    // interpreter decides what it shows.
    state_ = State::kText;
    token.kind = RtfToken::Kind::kControlSymbol;
    token.byte = byte;
    return true;
}

bool RtfTokenizer::read_in_word(RtfToken& token) {
    std::size_t letters = 0;
    while (letters < input_.size() && is_letter(static_cast<unsigned char>(input_[letters]))) {
        ++letters;
    }
    // A name longer than kept_name_ is cut to that size; the extra letters are consumed but
    // dropped.
    if (name_.empty()) {
        name_ = input_.substr(0, std::min(letters, sizeof kept_name_));
    } else {
        // The word began in an earlier piece, so its name is kept already.
        const std::size_t more = std::min(letters, sizeof kept_name_ - name_.size());
        std::memcpy(kept_name_ + name_.size(), input_.data(), more);
        name_ = std::string_view(kept_name_, name_.size() + more);
    }
    consume(letters);
    // The piece ended inside the name, so its letters are copied into kept_name_, where the
    // letters of the next piece are appended.
    if (input_.empty()) {
        keep_name();  // the word may go on in the next piece
        return false;
    }
    const auto byte = static_cast<unsigned char>(input_.front());
    if (byte == '-' || is_digit(byte)) {
        // A lone '-' with no digits after it leaves has_parameter false, since
        // parameter_has_digits_ stays unset.
        parameter_negative_ = byte == '-';
        consume(parameter_negative_ ? 1 : 0);
        state_ = State::kParameter;
        return read_in_parameter(token);
    }
    // Only a space is part of the word; any other delimiter is left in input_ for the next token.
    if (byte == ' ') {
        consume(1);  // the delimiter belongs to the word
    }
    end_word(token);
    return true;
}

bool RtfTokenizer::read_in_parameter(RtfToken& token) {
    std::size_t digits = 0;
    while (digits < input_.size() && is_digit(static_cast<unsigned char>(input_[digits]))) {
        // Digits past the ceiling are consumed but not added, so parameter_ cannot overflow. For
        // example, \fs2147483648 is clamped to 2147483647 in end_word.
        if (parameter_ < kParameterCeiling) {
            parameter_ = parameter_ * 10 + (input_[digits] - '0');
        }
        parameter_has_digits_ = true;
        ++digits;
    }
    consume(digits);
    if (input_.empty()) {
        keep_name();
        return false;
    }
    if (input_.front() == ' ') {
        consume(1);
    }
    end_word(token);
    return true;
}

bool RtfTokenizer::read_in_hex(RtfToken& token) {
    const int value = hex_value(static_cast<unsigned char>(input_.front()));
    const bool first = state_ == State::kHexFirst;
    state_ = State::kText;
    // An invalid digit ends the escape without a token. The byte is left unread and a first digit
    // already taken is dropped, so "\'4z" gives only the text "z".
    if (value < 0) {
        return false;  // the byte is read again as text
    }
    consume(1);
    if (first) {
        hex_high_ = static_cast<unsigned char>(value);
        state_ = State::kHexSecond;
        return false;
    }
    token.kind = RtfToken::Kind::kHexByte;
    token.byte = static_cast<unsigned char>(hex_high_ * 16 + value);
    return true;
}

void RtfTokenizer::skip_binary() {
    // Binary data may span pieces: binary_left_ carries what is still owed, and the state returns
    // to text when it reaches zero.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(binary_left_, input_.size()));
    consume(n);
    binary_left_ -= n;
    if (binary_left_ == 0) {
        state_ = State::kText;
    }
}

void RtfTokenizer::keep_name() noexcept {
    if (name_.data() != kept_name_) {
        std::memcpy(kept_name_, name_.data(), name_.size());
        name_ = std::string_view(kept_name_, name_.size());
    }
}

void RtfTokenizer::end_word(RtfToken& token) {
    state_ = State::kText;
    token.text = name_;
    token.has_parameter = parameter_has_digits_;
    token.parameter = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        parameter_negative_ ? -parameter_ : parameter_, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    token.kind = RtfToken::Kind::kControlWord;
    if (token.text == "bin") {
        // The data is raw bytes, braces included, whatever the destination.
        token.kind = RtfToken::Kind::kBinary;
        // A \bin with no parameter, or with zero or a negative one, is still a kBinary token but
        // has no data to skip.
        if (token.has_parameter && token.parameter > 0) {
            binary_left_ = static_cast<std::uint64_t>(token.parameter);
            state_ = State::kBinary;
        }
    }
}

}  // namespace carving
