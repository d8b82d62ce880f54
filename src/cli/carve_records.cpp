/*
 * Turns each carve piece's record into output in one of three formats, all written to standard
 * output. In tsv the constructor writes the header row once, before any record. print picks the
 * human-readable line for the lines format and the field form otherwise, while print_failed writes
 * only in the field form, so in lines format a failed piece gets no record here. Each print reads
 * the piece through record.piece, which must point at a live PlannedPiece for the length of the
 * call.
 */
#include "carve_records.h"

#include <array>

namespace command_line {
namespace {

std::string_view result_name(CarveResult result) {
    // Indexed by the CarveResult value, so this order must follow the enum's order cut, planned,
    // kept, skipped, broken; for example, kept has value 2 and prints "kept".
    constexpr std::array<std::string_view, 5> kNames{"ok!", "dry-run", "kept", "skipped", "broken"};
    return kNames[static_cast<std::size_t>(result)];
}

}  // namespace

std::string_view structure_name(carving::Structure structure) noexcept {
    // The name is picked by the structure's numeric value, so the order here must match the order
    // of carving::Structure's values.
    constexpr std::array<std::string_view, 4> kNames{"checked", "broken", "truncated", "unchecked"};
    return kNames[static_cast<std::size_t>(structure)];
}

CarveRecords::CarveRecords(RecordFormat format, bool with_hash)
    : format_(format), with_hash_(with_hash) {
    // The header's columns follow the order print_fields writes them in, and the sha256 column
    // appears only with --hash, so every row has as many fields as the header.
    if (format_ == RecordFormat::tsv) {
        out_.append(with_hash_
                        ? "kind\tpath\tstart\tend\tlength\tend_reason\tstructure\tsha256\tresult\n"
                        : "kind\tpath\tstart\tend\tlength\tend_reason\tstructure\tresult\n");
    }
}

void CarveRecords::print(const CarveRecord& record, CarveResult result) {
    if (format_ == RecordFormat::lines) {
        print_line(record, result);
    } else {
        print_fields(record, result_name(result), {});
    }
    out_.flush_if_interactive();
}

void CarveRecords::print_failed(const CarveRecord& record, std::string_view error) {
    // The lines format has no field for an error, so a failed piece prints nothing through this
    // class.
    if (format_ != RecordFormat::lines) {
        print_fields(record, "error", error);
    }
}

void CarveRecords::print_line(const CarveRecord& record, CarveResult result) {
    const carving::PlannedPiece& piece = *record.piece;
    out_.append(record.path);
    // cut and kept get only the short status after the path. planned, skipped and broken get the
    // full range line; for example, [10, 46) prints "36 bytes" as the length.
    if (result == CarveResult::cut || result == CarveResult::kept) {
        out_.append(result == CarveResult::cut ? " ok!" : " kept");
    } else {
        // "out/10.wav [10, 46) 36 bytes, kind: wav, end: riff, structure: checked"
        out_.append(" [");
        out_.append_number(static_cast<std::int64_t>(piece.start));
        out_.append(", ");
        out_.append_number(static_cast<std::int64_t>(piece.end));
        out_.append(") ");
        out_.append_number(static_cast<std::int64_t>(piece.length()));
        out_.append(" bytes, kind: ");
        out_.append(record.kind);
        out_.append(", end: ");
        out_.append(piece.reason);
        out_.append(", structure: ");
        out_.append(structure_name(piece.structure));
        if (result == CarveResult::skipped) {
            out_.append(", skipped: shorter than --min-size");
        } else if (result == CarveResult::broken) {
            out_.append(", not written (--keep-broken writes it)");
        }
    }
    // The hash follows either form of the line, short or full.
    if (record.sha256) {
        out_.append(", sha256: ");
        out_.append(*record.sha256);
    }
    out_.append('\n');
}

void CarveRecords::print_fields(const CarveRecord& record, std::string_view result,
                                std::string_view error) {
    RecordFields fields(out_, format_);
    const carving::PlannedPiece& piece = *record.piece;
    fields.text("kind", record.kind);
    fields.text("path", record.path);
    fields.number("start", static_cast<std::int64_t>(piece.start));
    fields.number("end", static_cast<std::int64_t>(piece.end));
    fields.number("length", static_cast<std::int64_t>(piece.length()));
    fields.text("end_reason", piece.reason);
    fields.text("structure", structure_name(piece.structure));
    if (with_hash_) {
        // With --hash every record carries the field, left empty where no hash was computed, so
        // tsv rows keep their column count.
        fields.text("sha256", record.sha256.value_or(""));
    }
    fields.end_with_result(result, error);
}

}  // namespace command_line
