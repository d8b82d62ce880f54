#pragma once

#include <memory>
#include <string_view>

#include "carving/lists/position_list.h"

namespace carving {

// What bytes 0x80 and up mean when they stand unescaped in the text.
enum class RtfRawBytes { kCodePage, kUtf8 };

// Takes the text of an RTF document, one line per paragraph, from bytes that
// arrive in pieces of any size (a token split between two pieces is read as
// if it were whole).
//
// What counts as text:
// - Paragraphs end at \par, \line, \sect and at a backslash before a raw CR
//   or LF. Raw CR, LF and other control characters are not text; a raw tab
//   is a tab. After the last break, a non-empty
//   unterminated paragraph is a line; an empty one is not (a document that
//   ends "...\par}" has no empty line at its end).
// - Destinations that carry no body text give none: every group marked
//   {\* ...} and the known ones such as \fonttbl (read only for the fonts'
//   character sets), \colortbl, \stylesheet, \info, \pict, headers,
//   footers, footnotes and \fldinst (a field shows its \fldrslt).
// - \'hh is a byte in the code page of the current font: a font with
//   \fcharset0 is Windows-1252, with \fcharset204 Windows-1251; any other
//   font takes the document's \ansicpg, where 1252 is Windows-1252 and
//   anything else, or none, Windows-1251. Raw bytes 0x80 and up are read the
//   same way, or as UTF-8 when the file began with a UTF-8 byte-order mark.
// - \uN is the character N (signed 16-bit; surrogate pairs combine), after
//   which the \ucN count of fallback characters is skipped; a control word,
//   a control symbol, \'hh or \bin with its data each count as one, and a
//   brace ends the skipping.
// - \tab is a tab, \~ a no-break space, \_ a non-breaking hyphen, \- nothing,
//   \\ \{ \} the character itself; \emdash, \bullet, \lquote and the like
//   their characters. \bin skips its binary data.
// - The document ends with the brace that closes its first group; what
//   follows is not read. A document cut short gives what was read so far.
//
// Nesting uses no recursion: open groups are kept on an explicit stack that
// stores runs of equal states once, so a million nested braces take almost
// no memory and linear time.
//
// Three parts do the work: RtfTokenizer splits the bytes into tokens,
// RtfInterpreter turns the tokens into characters and line ends, and
// RtfLineSink gathers those into lines for a callback, which here appends
// them to the list.
class RtfTextReader {
  public:
    using RawBytes = RtfRawBytes;

    explicit RtfTextReader(RawBytes raw_bytes = RawBytes::kCodePage);
    RtfTextReader(RtfTextReader&&) noexcept;
    RtfTextReader& operator=(RtfTextReader&&) noexcept;
    ~RtfTextReader();

    void feed(std::string_view bytes);
    // Ends the document, complete or not, and gives its lines.
    PositionList finish();

  private:
    class Parser;
    std::unique_ptr<Parser> parser_;
};

}  // namespace carving
