#pragma once

#include <string_view>

#include "standard_output.h"

namespace command_line {

// How find and all print their records.
enum class RecordFormat {
    lines,  // what the window shows: a position list line, a "<path> ok!" line
    tsv,    // a header row, then tab-separated fields, one record a row
    jsonl,  // one JSON object a line
};

// A TSV field: the text with each backslash, tab, line feed and carriage
// return written as \\, \t, \n and \r, so that no field breaks its row.
void append_tsv_field(StandardOutput& out, std::string_view text);

// A JSON string, quotes included, that is valid JSON text whatever the bytes:
// valid UTF-8 stays as it is (quote, backslash and control characters
// escaped); each byte that is not part of valid UTF-8 is written as \udcXX,
// XX its value, the "surrogateescape" code that Python's
// bytes.decode("utf-8", "surrogateescape") gives, so a reader can get the
// exact bytes of a path back.
void append_json_string(StandardOutput& out, std::string_view bytes);

}  // namespace command_line
