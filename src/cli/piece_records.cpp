/*
 * Prints each piece of All through the shared buffered standard output, either as bare lines or as
 * tsv and jsonl records that RecordFields builds field by field. The constructor writes the tsv
 * header, so the header appears once for each PieceRecords object.
 */
#include "piece_records.h"

namespace command_line {

PieceRecords::PieceRecords(RecordFormat format, bool dry_run) : format_(format), dry_run_(dry_run) {
    if (format_ == RecordFormat::tsv) {
        out_.append("path\tstart\tend\tlength\tend_reason\tresult\n");
    }
}

void PieceRecords::print(const PieceRecord& record) {
    if (format_ != RecordFormat::lines) {
        // In tsv and jsonl a dry run is told apart only by its result field.
        print_fields(record, dry_run_ ? "dry-run" : "ok!", {});
    } else if (dry_run_) {
        // "./10.wav [10, 46) 36 bytes, end: riff"
        out_.append(record.path);
        // A dry-run line reads start, end, length and reason without checking them, so each must
        // hold a value here.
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
    // The lines format writes nothing here for a failed piece.
    if (format_ != RecordFormat::lines) {
        print_fields(record, "error", error);
    }
}

void PieceRecords::print_fields(const PieceRecord& record, std::string_view result,
                                std::string_view error) {
    RecordFields fields(out_, format_);
    fields.text("path", record.path);
    fields.number("start", record.start);
    fields.number("end", record.end);
    fields.number("length",
                  record.length ? std::optional<std::int64_t>(*record.length) : std::nullopt);
    fields.text("end_reason", record.reason);
    fields.end_with_result(result, error);
}

}  // namespace command_line
