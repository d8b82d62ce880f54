/*
 * Splits RTF input into tokens one at a time: text runs, braces, control words with parameters,
 * control symbols, hex-escaped bytes and \bin markers. read_token drives a state machine over
 * input_ and returns false when the input runs out, keeping its state so that a token cut off
 * there can resume. read_last_token completes a word left open at the very end. Text tokens are
 * views into input_ and word names views into name_, so a name changes when the next word is read.
 * \bin data is skipped and never returned.
 */
#include "carving/rtf_tokenizer.h"

#include <algorithm>
#include <array>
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

// Marks the three bytes that end a text run.
constexpr std::array<bool, 256> kSyntax = [] {
    std::array<bool, 256> syntax{};
    syntax['\\'] = syntax['{'] = syntax['}'] = true;
    return syntax;
}();

// Beyond ten digits a parameter is clamped anyway.
constexpr std::int64_t kParameterCeiling = 10'000'000'000;

}  // namespace

// Steps the state machine until one token is produced; states that only consume bytes or switch
// state loop again.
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
                // \bin data yields no token; it is consumed, possibly over several inputs.
                skip_binary();
                break;
        }
        if (produced) {
            return true;
        }
    }
    // The input ran out before a whole token, and the partial state stays as it is.
    return false;
}

// Only a word or parameter can be completed without more bytes; any other open state produces
// nothing.
bool RtfTokenizer::read_last_token(RtfToken& token) {
    if (state_ != State::kWord && state_ != State::kParameter) {
        return false;
    }
    end_word(token);
    state_ = State::kText;
    return true;
}

// A text token runs up to the next syntax byte, with control and high bytes included; their
// meaning is left to the caller.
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
    std::size_t run = 1;
    // run starts at 1 because the first byte is already known not to be syntax.
    while (run < input_.size() && !kSyntax[static_cast<unsigned char>(input_[run])]) {
        ++run;
    }
    token.kind = RtfToken::Kind::kText;
    token.text = input_.substr(0, run);
    consume(run);
    return true;
}

// A letter starts a word and an apostrophe starts a hex escape; any other byte is returned at once
// as a control symbol.
bool RtfTokenizer::read_after_backslash(RtfToken& token) {
    const auto byte = static_cast<unsigned char>(input_.front());
    consume(1);
    if (is_letter(byte)) {
        name_[0] = static_cast<char>(byte);
        name_length_ = 1;
        parameter_negative_ = false;
        parameter_has_digits_ = false;
        parameter_ = 0;
        state_ = State::kWord;
        return false;
    }
    if (byte == '\'') {
        state_ = State::kHexFirst;
        return false;
    }
    state_ = State::kText;
    token.kind = RtfToken::Kind::kControlSymbol;
    token.byte = byte;
    return true;
}

bool RtfTokenizer::read_in_word(RtfToken& token) {
    const auto byte = static_cast<unsigned char>(input_.front());
    if (is_letter(byte)) {
        // Letters beyond the size of name_ are dropped, so a long name is returned cut short.
        if (name_length_ < sizeof name_) {
            name_[name_length_++] = static_cast<char>(byte);
        }
        consume(1);
        return false;
    }
    if (byte == '-') {
        parameter_negative_ = true;
        state_ = State::kParameter;
        consume(1);
        return false;
    }
    if (is_digit(byte)) {
        state_ = State::kParameter;  // which reads this digit
        return false;
    }
    if (byte == ' ') {
        consume(1);  // the delimiter belongs to the word
    }
    // The byte that ends the word, unless it is a space, is left for the next state to read.
    end_word(token);
    return true;
}

bool RtfTokenizer::read_in_parameter(RtfToken& token) {
    const auto byte = static_cast<unsigned char>(input_.front());
    if (is_digit(byte)) {
        // Example: "\fs24" gathers 2 and then 24. Past the ceiling, further digits are ignored and
        // end_word clamps the value.
        if (parameter_ < kParameterCeiling) {
            parameter_ = parameter_ * 10 + (byte - '0');
        }
        parameter_has_digits_ = true;
        consume(1);
        return false;
    }
    if (byte == ' ') {
        consume(1);
    }
    end_word(token);
    return true;
}

bool RtfTokenizer::read_in_hex(RtfToken& token) {
    const int value = hex_value(static_cast<unsigned char>(input_.front()));
    // Example: "\'e9" yields a kHexByte of 14 * 16 + 9 = 0xE9; a bad second digit drops the first
    // one too.
    const bool first = state_ == State::kHexFirst;
    state_ = State::kText;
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
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(binary_left_, input_.size()));
    consume(n);
    binary_left_ -= n;
    if (binary_left_ == 0) {
        state_ = State::kText;
    }
}

void RtfTokenizer::end_word(RtfToken& token) {
    state_ = State::kText;
    token.text = std::string_view(name_, name_length_);
    token.has_parameter = parameter_has_digits_;
    // The sign is applied, then the value is clamped to the 32-bit range.
    token.parameter = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        parameter_negative_ ? -parameter_ : parameter_, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    token.kind = RtfToken::Kind::kControlWord;
    // \bin gets its own kind, so the caller can tell it from other words.
    if (token.text == "bin") {
        // The data is raw bytes, braces included, whatever the destination.
        token.kind = RtfToken::Kind::kBinary;
        // Without a positive parameter, no data is skipped.
        if (token.has_parameter && token.parameter > 0) {
            binary_left_ = static_cast<std::uint64_t>(token.parameter);
            state_ = State::kBinary;
        }
    }
}

}  // namespace carving
