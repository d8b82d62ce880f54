#include "piece_records.h"

namespace command_line {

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
        out_.append(*record.reason);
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
    const bool tsv = format_ == RecordFormat::tsv;
    bool first = true;
    // Each field's separator (and in JSON its name) before its value.
    const auto name = [&](std::string_view field) {
        if (tsv) {
            out_.append(first ? "" : "\t");
        } else {
            out_.append(first ? "{\"" : ",\"");
            out_.append(field);
            out_.append("\":");
        }
        first = false;
    };
    const auto text = [&](std::string_view field, std::optional<std::string_view> value) {
        name(field);
        if (value) {
            tsv ? append_tsv_field(out_, *value) : append_json_string(out_, *value);
        } else if (!tsv) {
            out_.append("null");
        }
    };
    const auto number = [&](std::string_view field, std::optional<std::int64_t> value) {
        name(field);
        if (value) {
            out_.append_number(*value);
        } else if (!tsv) {
            out_.append("null");
        }
    };
    text("path", record.path);
    number("start", record.start);
    number("end", record.end);
    number("length", record.length ? std::optional<std::int64_t>(*record.length) : std::nullopt);
    text("end_reason", record.reason);
    // A TSV row has one column for the result, which then is the error.
    text("result", tsv && !error.empty() ? error : result);
    if (!tsv && !error.empty()) {
        text("error", error);
    }
    out_.append(tsv ? "\n" : "}\n");
}

}  // namespace command_line
