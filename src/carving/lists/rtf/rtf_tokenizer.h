#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace carving {

// One unit of RTF syntax.
struct RtfToken {
    enum class Kind : std::uint8_t {
        kText,           // printable ASCII other than \ { }
        kOtherText,      // a tab, DEL and bytes from 0x80 up: characters of a code page or UTF-8
        kGroupStart,     // {
        kGroupEnd,       // }
        kControlWord,    // \name, or \nameN with a parameter
        kControlSymbol,  // a backslash and one byte that is no letter and no '
        kHexByte,        // \'hh
        kBinary,         // \binN: the tokenizer skips the N bytes of data that follow
    };

    Kind kind = Kind::kText;
    // kText, kOtherText: the bytes; kControlWord: the name. Valid until the
    // next token is read.
    std::string_view text;
    bool has_parameter = false;  // kControlWord, kBinary: digits followed the name
    std::int32_t parameter = 0;  // clamped to the 32-bit range
    unsigned char byte = 0;      // kControlSymbol: the symbol; kHexByte: its value
};

// Splits RTF into tokens. The input comes in pieces of any size: a token that
// a piece cuts off is completed from the next piece, except that a text run is
// handed out in parts. A space that ends a control word belongs to the word;
// \' without two hexadecimal digits, or a backslash at the very end, gives no
// token. Raw control characters other than the tab (CR and LF among them)
// are no text in RTF and give no token either.
class RtfTokenizer {
  public:
    // A longer name is reported by its first kLongestName + 1 letters, so it
    // matches no control word that the interpreter knows.
    static constexpr std::size_t kLongestName = 32;

    // The next piece of input; the previous one must have been read to its end.
    void take_input(std::string_view bytes) noexcept { input_ = bytes; }
    // Reads the next token of the current piece; false when the piece is used up.
    bool read_token(RtfToken& token);
    // Ends the input: reads a control word that the end of the input cut off,
    // if there is one.
    bool read_last_token(RtfToken& token);

  private:
    enum class State : std::uint8_t {
        kText,
        kBackslash,
        kWord,
        kParameter,
        kHexFirst,
        kHexSecond,
        kBinary,
    };

    bool read_in_text(RtfToken& token);
    bool read_after_backslash(RtfToken& token);
    bool read_in_word(RtfToken& token);
    bool read_in_parameter(RtfToken& token);
    bool read_in_hex(RtfToken& token);
    void skip_binary();
    // Copies the name out of the input that the caller takes back.
    void keep_name() noexcept;
    void end_word(RtfToken& token);
    void consume(std::size_t n) noexcept { input_.remove_prefix(n); }

    std::string_view input_;
    State state_ = State::kText;

    // The name of the word being read: in the input, or in kept_name_ when
    // the word goes on in the next piece.
    std::string_view name_;
    char kept_name_[kLongestName + 1] = {};
    bool parameter_negative_ = false;
    bool parameter_has_digits_ = false;
    std::int64_t parameter_ = 0;
    unsigned char hex_high_ = 0;
    std::uint64_t binary_left_ = 0;
};

}  // namespace carving
