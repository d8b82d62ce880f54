#include "record_format.h"

#include <cstddef>

#include "carving/text/utf8.h"

namespace command_line {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_escape(StandardOutput& out, std::string_view prefix, unsigned char byte) {
    out.append(prefix);
    out.append(kHexDigits[byte >> 4]);
    out.append(kHexDigits[byte & 0xF]);
}

}  // namespace

void append_tsv_field(StandardOutput& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\\':
                out.append("\\\\");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            default:
                out.append(c);
        }
    }
}

void append_json_string(StandardOutput& out, std::string_view bytes) {
    out.append('"');
    while (!bytes.empty()) {
        const auto first = static_cast<unsigned char>(bytes.front());
        const std::size_t length = carving::valid_utf8_sequence_length(bytes);
        if (length == 0) {
            append_escape(out, "\\udc", first);
            bytes.remove_prefix(1);
            continue;
        }
        if (first == '"' || first == '\\') {
            out.append('\\');
            out.append(static_cast<char>(first));
        } else if (first == '\n') {
            out.append("\\n");
        } else if (first == '\t') {
            out.append("\\t");
        } else if (first == '\r') {
            out.append("\\r");
        } else if (first < 0x20) {
            append_escape(out, "\\u00", first);
        } else {
            out.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    out.append('"');
}

RecordFields::RecordFields(StandardOutput& out, RecordFormat format)
    : out_(out), tsv_(format == RecordFormat::tsv) {}

void RecordFields::name(std::string_view field) {
    if (tsv_) {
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
