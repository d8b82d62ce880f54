#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "carving/lists/plain_text_lines.h"
#include "carving/lists/position_list.h"
#include "carving/lists/rtf/rtf_reader.h"

namespace carving {

// A list file, RTF or plain text, read into the lines of a position list.
//
// A file reads as RTF when its first bytes are "{\rtf", or a UTF-8
// byte-order mark and then "{\rtf" (editors that save UTF-8 put the mark on
// a hand-made RTF file too); its lines are the paragraphs of its text (see
// RtfTextReader). Any other file is plain text, split at CR, LF and
// CR LF (see PlainTextLines): Windows-1251, the window's code page,
// unless it begins with a UTF-8 byte-order mark, which is dropped and makes
// the rest UTF-8. Nothing else may stand before "{\rtf": RTF writers put
// nothing there, and a file that starts otherwise is more likely text.
// In both forms a line break at the very end adds no empty line.

// Reads a list file from bytes that arrive in pieces of any size, so that a
// large file never needs to be held whole.
class ListFileParser {
  public:
    void feed(std::string_view bytes);
    PositionList finish();

  private:
    void choose_reader();
    void forward(std::string_view bytes);

    std::string head_;  // the first bytes, until they tell RTF from plain text
    std::optional<RtfTextReader> rtf_;
    std::optional<PlainTextLines> plain_text_;
};

// Open and read failures throw Error naming the file and the system's reason;
// a line no list may hold (see RtfLineSink and PlainTextLines) throws
// ListLineError naming the file and the line. Nothing is returned then, so a caller that
// assigns the result keeps its old list.
PositionList read_list_file(const std::string& path);

// The same for bytes in memory; a line no list may hold throws ListLineError.
PositionList read_list_bytes(std::string_view bytes);

}  // namespace carving
