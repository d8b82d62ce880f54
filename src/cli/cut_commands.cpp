#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "carving/carve/end_rules.h"
#include "carving/carve/piece_end.h"
#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "carving/lists/list_file_reader.h"
#include "carving/lists/position_list.h"
#include "carving/pieces/piece_batch.h"
#include "carving/pieces/piece_cut.h"
#include "carving/pieces/piece_range.h"
#include "commands.h"
#include "piece_records.h"
#include "standard_error.h"
#include "standard_output.h"
#include "terminal_progress.h"

namespace command_line {
namespace {

carving::PieceTarget target_for(const CutOptions& options) {
    return {.prefix = options.prefix, .extension = options.extension};
}

carving::PieceBatch batch_along(const carving::PositionList& list, const std::string& list_file) {
    try {
        return carving::PieceBatch(list);
    } catch (const carving::Error& failure) {
        throw carving::Error("The list file '" + list_file + "': " + failure.what());
    }
}

carving::PieceTarget target_along(const AllOptions& options) {
    carving::PieceTarget target = target_for(options.cut);
    target.list_file = options.list_file;
    return target;
}

// The options' end rules, in the order they apply.
carving::PieceEnds end_rules_for(const AllOptions& options) {
    carving::PieceEnds ends;
    if (options.end == PieceEnd::riff) {
        ends.add(carving::end_at_riff_length());
    }
    if (options.max_size) {
        ends.add(carving::end_at_most(*options.max_size, "--max-size"));
    }
    return ends;
}

// One piece of All: where it ends, and (unless a dry run) the piece itself,
// cut from the data file the batch opened.
class PieceStep {
  public:
    PieceStep(const AllOptions& options, const carving::FileDescriptor& data,
              TerminalProgress& progress)
        : options_(options),
          cutter_(data, target_along(options)),
          view_(data),
          ends_(end_rules_for(options)),
          progress_(progress) {}

    // Fills `record` as far as it gets; a failure throws.
    void cut(const carving::PieceBatch::Pair& pair, PieceRecord& record) const {
        carving::PieceRange range{.start = 0, .end = 0, .name = pair.start_text};
        record.path = carving::piece_path(cutter_.target(), range);
        range = carving::read_piece_range(pair.start_text, pair.end_text);
        const carving::PieceEnding ending = ends_.end_of(range, view_);
        write_piece_warnings(record.path, ending.warnings, &progress_);
        range.end = ending.end;
        record.start = static_cast<std::int64_t>(range.start);
        record.end = static_cast<std::int64_t>(range.end);
        record.reason = ending.reason;
        // What the copy would give: it ends where the data file does.
        record.length = std::min(range.end, view_.size()) - std::min(range.start, view_.size());
        if (!options_.dry_run) {
            const carving::PieceCut cut = cutter_.cut(range);
            record.length = cut.bytes_copied;
            write_short_piece_warning(cut, &progress_);
        }
    }

  private:
    const AllOptions& options_;
    carving::PieceCutter cutter_;
    carving::PieceData view_;
    carving::PieceEnds ends_;
    TerminalProgress& progress_;
};

}  // namespace

void run_one(const CutOptions& options, const std::string& start_text,
             const std::string& end_text) {
    const carving::PieceRange range = carving::read_piece_range(start_text, end_text);
    const carving::FileDescriptor data = carving::open_data_file(options.data_file);
    const carving::PieceCut cut = carving::cut_piece(data, range, target_for(options));
    write_short_piece_warning(cut);
    print_line(cut.path + " ok!");
}

void run_all(const AllOptions& options) {
    const carving::PositionList list = carving::read_list_file(options.list_file);
    carving::PieceBatch batch = batch_along(list, options.list_file);
    const carving::FileDescriptor data = carving::open_data_file(options.cut.data_file);
    TerminalProgress progress;
    progress.set_maximum(batch.last_index() + 1);
    const PieceStep step(options, data, progress);
    PieceRecords records(options.format, options.dry_run);
    std::uint64_t bytes_done = 0;
    batch.run([&](const carving::PieceBatch::Pair& pair) {
        PieceRecord record;
        try {
            step.cut(pair, record);
        } catch (const carving::Error& failure) {
            progress.erase();
            records.print_failed(record, failure.what());
            throw;
        }
        if (StandardOutput::get().interactive()) {
            progress.erase();
        }
        records.print(record);
        bytes_done += record.length.value_or(0);
        progress.set_position(pair.index + 1, bytes_done);
    });
}

}  // namespace command_line
