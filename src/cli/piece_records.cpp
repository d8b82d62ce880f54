#include "piece_records.h"

namespace command_line {
namespace {

std::string_view reason_name(EndReason reason) {
    switch (reason) {
        case EndReason::next:
            return "next";
        case EndReason::riff:
            return "riff";
        case EndReason::file_end:
            return "file-end";
        case EndReason::max_size:
            return "max-size";
    }
    return "";
}

template <typename Value>
void append_tsv_value(StandardOutput& out, const std::optional<Value>& value) {
    if (value) {
        out.append_number(static_cast<std::int64_t>(*value));
    }
}

template <typename Value>
void append_json_value(StandardOutput& out, const std::optional<Value>& value) {
    if (value) {
        out.append_number(static_cast<std::int64_t>(*value));
    } else {
        out.append("null");
    }
}

}  // namespace

PieceRecords::PieceRecords(RecordFormat format, bool dry_run) : format_(format), dry_run_(dry_run) {
    if (format_ == RecordFormat::tsv) {
        out_.append("path\tstart\tend\tlength\tend_reason\tresult\n");
    }
}

void PieceRecords::print(const PieceRecord& record) {
    if (format_ != RecordFormat::lines) {
        print_fields(record, dry_run_ ? "dry-run" : "ok!", {});
    } else if (dry_run_) {
        // "./10.wav [10, 46) 36 bytes, end: riff"
        out_.append(record.path);
        out_.append(" [");
        out_.append_number(*record.start);
        out_.append(", ");
        out_.append_number(*record.end);
        out_.append(") ");
        out_.append_number(static_cast<std::int64_t>(*record.length));
        out_.append(" bytes, end: ");
        out_.append(reason_name(*record.reason));
        out_.append('\n');
    } else {
        out_.append(record.path);
        out_.append(" ok!\n");
    }
    out_.flush_if_interactive();
}

void PieceRecords::print_failed(const PieceRecord& record, std::string_view error) {
    if (format_ != RecordFormat::lines) {
        print_fields(record, "error", error);
    }
}

void PieceRecords::print_fields(const PieceRecord& record, std::string_view result,
                                std::string_view error) {
    const std::string_view reason = record.reason ? reason_name(*record.reason) : "";
    if (format_ == RecordFormat::tsv) {
        append_tsv_field(out_, record.path);
        out_.append('\t');
        append_tsv_value(out_, record.start);
        out_.append('\t');
        append_tsv_value(out_, record.end);
        out_.append('\t');
        append_tsv_value(out_, record.length);
        out_.append('\t');
        out_.append(reason);
        out_.append('\t');
        append_tsv_field(out_, error.empty() ? result : error);
        out_.append('\n');
        return;
    }
    out_.append("{\"path\":");
    append_json_string(out_, record.path);
    out_.append(",\"start\":");
    append_json_value(out_, record.start);
    out_.append(",\"end\":");
    append_json_value(out_, record.end);
    out_.append(",\"length\":");
    append_json_value(out_, record.length);
    out_.append(",\"end_reason\":");
    if (record.reason) {
        append_json_string(out_, reason);
    } else {
        out_.append("null");
    }
    out_.append(",\"result\":");
    append_json_string(out_, result);
    if (!error.empty()) {
        out_.append(",\"error\":");
        append_json_string(out_, error);
    }
    out_.append("}\n");
}

}  // namespace command_line
