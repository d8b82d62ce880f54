/*
 * Escapes text for TSV fields and JSON strings and writes whole records in either format. The
 * escape routines are templates over two add overloads, so the same code fills the shared standard
 * output or a std::string. RecordFields tracks whether a field is the first of its record, which
 * decides the separator and, in JSON, the opening brace. end_with_result closes the record, so one
 * RecordFields writes one record.
 */
#include "record_format.h"

#include <cstddef>
#include <string>

#include "carving/text/utf8.h"

namespace command_line {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The escapes write into standard output or into a text alike.
void add(StandardOutput& out, std::string_view text) {
    out.append(text);
}
void add(StandardOutput& out, char c) {
    out.append(c);
}
void add(std::string& out, std::string_view text) {
    out.append(text);
}
void add(std::string& out, char c) {
    out.push_back(c);
}

template <typename Out>
void add_escape(Out& out, std::string_view prefix, unsigned char byte) {
    add(out, prefix);
    // The high nibble is written first, then the low one: byte 0xE9 writes "e" and then "9".
    add(out, kHexDigits[byte >> 4]);
    add(out, kHexDigits[byte & 0xF]);
}

template <typename Out>
void add_tsv_field(Out& out, std::string_view text) {
    // Bytes are copied one by one with no UTF-8 check, because none of the four escaped characters
    // can occur inside a multi-byte sequence.
    for (const char c : text) {
        switch (c) {
            case '\\':
                add(out, "\\\\");
                break;
            case '\t':
                add(out, "\\t");
                break;
            case '\n':
                add(out, "\\n");
                break;
            case '\r':
                add(out, "\\r");
                break;
            default:
                add(out, c);
        }
    }
}

template <typename Out>
void add_json_string(Out& out, std::string_view bytes) {
    add(out, '"');
    while (!bytes.empty()) {
        const auto first = static_cast<unsigned char>(bytes.front());
        const std::size_t length = carving::valid_utf8_sequence_length(bytes);
        if (length == 0) {
            add_escape(out, "\\udc", first);
            bytes.remove_prefix(1);
            continue;
        }
        // first is the sequence's lead byte, so these ASCII checks can match only when length is
        // 1, because a multi-byte sequence starts with a byte of 0x80 or above.
        if (first == '"' || first == '\\') {
            add(out, '\\');
            add(out, static_cast<char>(first));
        } else if (first == '\n') {
            add(out, "\\n");
        } else if (first == '\t') {
            add(out, "\\t");
        } else if (first == '\r') {
            add(out, "\\r");
        } else if (first < 0x20) {
            add_escape(out, "\\u00", first);
        } else {
            add(out, bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    add(out, '"');
}

}  // namespace

void append_tsv_field(StandardOutput& out, std::string_view text) {
    add_tsv_field(out, text);
}

void append_tsv_field(std::string& out, std::string_view text) {
    add_tsv_field(out, text);
}

void append_json_string(StandardOutput& out, std::string_view bytes) {
    add_json_string(out, bytes);
}

void append_json_string(std::string& out, std::string_view bytes) {
    add_json_string(out, bytes);
}

RecordFields::RecordFields(StandardOutput& out, RecordFormat format)
    : out_(out), tsv_(format == RecordFormat::tsv) {}

void RecordFields::name(std::string_view field) {
    if (tsv_) {
        // TSV writes no field names, only a tab between fields; the names stand in the header row
        // instead.
        out_.append(first_ ? "" : "\t");
    } else {
        out_.append(first_ ? "{\"" : ",\"");
        out_.append(field);
        out_.append("\":");
    }
    first_ = false;
}

void RecordFields::text(std::string_view name_of_field, std::optional<std::string_view> value) {
    name(name_of_field);
    if (value) {
        tsv_ ? append_tsv_field(out_, *value) : append_json_string(out_, *value);
    } else if (!tsv_) {
        out_.append("null");
    }
}

void RecordFields::number(std::string_view name_of_field, std::optional<std::int64_t> value) {
    name(name_of_field);
    if (value) {
        out_.append_number(*value);
    } else if (!tsv_) {
        out_.append("null");
    }
}

void RecordFields::end_with_result(std::string_view result, std::string_view error) {
    text("result", tsv_ && !error.empty() ? error : result);
    if (!tsv_ && !error.empty()) {
        text("error", error);
    }
    out_.append(tsv_ ? "\n" : "}\n");
}

}  // namespace command_line
