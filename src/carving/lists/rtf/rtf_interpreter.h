#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "carving/lists/rtf/rtf_control_words.h"
#include "carving/lists/rtf/rtf_line_sink.h"
#include "carving/lists/rtf/rtf_reader.h"
#include "carving/lists/rtf/rtf_tokenizer.h"

namespace carving {

// Turns the tokens of an RTF document into the characters and line ends of
// its body text, which go to a sink: it follows groups and destinations,
// the fonts' character sets and the document's code page, \u with its
// fallback characters, and surrogate pairs.
class RtfInterpreter {
  public:
    RtfInterpreter(RtfRawBytes raw_bytes, RtfLineSink& sink) noexcept
        : raw_bytes_(raw_bytes), sink_(sink) {}

    void interpret(const RtfToken& token);
    // True once the brace that closes the first group has been read.
    bool has_ended() const noexcept { return ended_; }
    // Ends the text, whether the document ended or was cut short.
    void finish();

  private:
    enum class Destination : std::uint8_t { kText, kFontTable, kSkipped };
    enum class CodePage : std::uint8_t { kWindows1251, kWindows1252 };

    // What a group sets for itself and its inner groups.
    struct Group {
        Destination destination = Destination::kText;
        std::int32_t fallback_count = 1;  // \ucN
        std::int32_t font = -1;           // \fN; -1 is the default font (\deffN)
        bool operator==(const Group&) const = default;
    };
    struct SavedGroups {
        Group group;
        std::size_t count;  // this many nested groups saved the same state
    };

    void open_group();
    void close_group();
    void take_text(std::string_view text);
    void take_other_text(std::string_view text);
    void take_raw_byte(unsigned char byte);
    void take_symbol(unsigned char symbol);
    void take_escaped_byte(unsigned char byte);
    void take_word(const RtfToken& token);
    void take_text_word(const RtfControlWord& word, const RtfToken& token);
    void take_font_table_word(const RtfControlWord& word, const RtfToken& token);
    void take_unicode(std::int32_t parameter);
    void take_utf16_unit(char32_t unit);
    void hold_utf8_byte(unsigned char byte);
    // Drops the token when it is a fallback character of the last \u.
    bool consume_fallback();

    CodePage current_code_page() const;
    void emit_ascii(std::string_view text);
    void emit_character(char32_t character);
    void emit_line_end();
    // Gives out what waits for more bytes or for the low half of a pair.
    void settle_pending();

    RtfRawBytes raw_bytes_;
    RtfLineSink& sink_;
    bool ended_ = false;

    Group group_;
    std::vector<SavedGroups> saved_;
    std::uint64_t depth_ = 0;
    std::int64_t fallback_left_ = 0;

    CodePage document_code_page_ = CodePage::kWindows1251;
    std::int32_t default_font_ = 0;
    std::int32_t font_being_defined_ = 0;
    std::unordered_map<std::int32_t, CodePage> font_code_pages_;

    // Raw UTF-8 bytes of a character not yet complete; never more than three
    // wait, as four are enough to decide the first character.
    char pending_utf8_[4] = {};
    std::size_t pending_utf8_size_ = 0;
    char32_t high_surrogate_ = 0;  // waiting for its low half
};

}  // namespace carving
