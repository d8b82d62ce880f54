#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record_format.h"

namespace command_line {

// One piece of All as it is reported. A value that could not be read (an
// address that is no integer text) is nothing.
struct PieceRecord {
    std::string path;
    std::optional<std::int64_t> start = {};
    std::optional<std::int64_t> end = {};
    std::optional<std::uint64_t> length = {};  // the bytes in the piece file
    // Why it ends there, as the end rule that set its end names it.
    std::optional<std::string_view> reason = {};
};

// Prints All's records in one format: "<path> ok!" lines as the window's
// status bar shows them, or with tsv and jsonl the fields path, start, end,
// length, end_reason and result ("ok!", "dry-run" or "error" with the error's
// message). A dry run's lines say what would be cut.
class PieceRecords {
  public:
    PieceRecords(RecordFormat format, bool dry_run);

    void print(const PieceRecord& record);
    // A line-format batch reports its failure on standard error alone.
    void print_failed(const PieceRecord& record, std::string_view error);

  private:
    void print_fields(const PieceRecord& record, std::string_view result, std::string_view error);

    RecordFormat format_;
    bool dry_run_;
    StandardOutput& out_ = StandardOutput::get();
};

}  // namespace command_line
