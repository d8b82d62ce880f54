#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
void append_tsv_field(std::string& out, std::string_view text);

// A JSON string, quotes included, that is valid JSON text whatever the bytes:
// valid UTF-8 stays as it is (quote, backslash and control characters
// escaped); each byte that is not part of valid UTF-8 is written as \udcXX,
// XX its value, the "surrogateescape" code that Python's
// bytes.decode("utf-8", "surrogateescape") gives, so a reader can get the
// exact bytes of a path back.
void append_json_string(StandardOutput& out, std::string_view bytes);
void append_json_string(std::string& out, std::string_view bytes);

// Writes one record as a TSV row or a JSON object (format tsv or jsonl),
// field by field in the order of the header.
class RecordFields {
  public:
    RecordFields(StandardOutput& out, RecordFormat format);

    // A field with no value is empty in TSV and null in JSON.
    void text(std::string_view name, std::optional<std::string_view> value);
    void number(std::string_view name, std::optional<std::int64_t> value);
    // The result, then, after a failure, the error, which is a field of its
    // own in JSON; a TSV row has one column for both, where the error then
    // stands. Ends the record.
    void end_with_result(std::string_view result, std::string_view error);

  private:
    // The field's separator, and in JSON its name.
    void name(std::string_view field);

    StandardOutput& out_;
    bool tsv_;
    bool first_ = true;
};

}  // namespace command_line
