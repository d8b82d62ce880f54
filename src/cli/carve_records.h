#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "carving/carve/piece_plan.h"
#include "record_format.h"

namespace command_line {

// What became of a piece of carve.
enum class CarveResult {
    cut,      // "ok!"
    planned,  // "dry-run"
    kept,     // --skip-existing found it whole
    skipped,  // shorter than --min-size
    broken,   // not written: its structure does not check out (no --keep-broken)
};

// One piece of carve as it is reported.
struct CarveRecord {
    std::string_view kind;
    std::string path;
    const carving::PlannedPiece* piece;
    std::optional<std::string> sha256 = {};
};

// Prints carve's records: with lines "<path> ok!" (or "kept"; with --dry-run,
// and for a broken piece not written, what would be cut, its kind, end and
// structure); with tsv and jsonl the fields kind, path, start, end, length,
// end_reason, structure, sha256 (with --hash) and result.
class CarveRecords {
  public:
    CarveRecords(RecordFormat format, bool with_hash);

    void print(const CarveRecord& record, CarveResult result);
    void print_failed(const CarveRecord& record, std::string_view error);

  private:
    void print_line(const CarveRecord& record, CarveResult result);
    void print_fields(const CarveRecord& record, std::string_view result, std::string_view error);

    RecordFormat format_;
    bool with_hash_;
    StandardOutput& out_ = StandardOutput::get();
};

std::string_view structure_name(carving::Structure structure) noexcept;

}  // namespace command_line
