#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "carving/carve/piece_plan.h"
#include "carving/files/byte_source.h"
#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "carving/lists/list_file_reader.h"
#include "carving/lists/position_list.h"
#include "carving/pieces/piece_batch.h"
#include "carving/pieces/piece_cut.h"
#include "carving/pieces/piece_pool.h"
#include "carving/pieces/piece_range.h"
#include "commands.h"
#include "option_values.h"
#include "piece_records.h"
#include "standard_error.h"
#include "standard_output.h"
#include "terminal_progress.h"

namespace command_line {
namespace {

// Pieces are cut as planned: within the data file as it was when the
// command began.
carving::PieceTarget target_for(const CutOptions& options) {
    return {.prefix = options.prefix,
            .extension = options.extension,
            .planned = true,
            .makes_folders = true};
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

// Pieces of one range each, each planned by the one kind's end (for One, the
// next position: Adress 2) and cut from the data file the command opened.
class RangeCutter {
  public:
    RangeCutter(const carving::FileDescriptor& data, carving::CarveKind kind,
                carving::PieceTarget target, std::optional<carving::SizeLimit> limit)
        : kinds_{std::move(kind)},
          source_(data),
          planner_(kinds_, source_, std::move(limit)),
          cutter_(data, std::move(target)) {}

    // Where the piece of [range.start, range.end) ends, range.end being its
    // next position.
    carving::PlannedPiece plan(const carving::PieceRange& range) {
        const std::uint64_t heading =
            range.start - static_cast<std::uint64_t>(kinds_.front().correction);
        return *planner_.plan({range.start, heading, 0}, range.end);
    }

    carving::PieceCut cut(const carving::PieceRange& range,
                          const carving::PlannedPiece& piece) const {
        return cutter_.cut(planned_range(range, piece));
    }

    // The range of the piece as planned: up to its end.
    static carving::PieceRange planned_range(carving::PieceRange range,
                                             const carving::PlannedPiece& piece) {
        range.end = piece.end;
        return range;
    }

    const carving::PieceCutter& cutter() const noexcept { return cutter_; }
    const carving::PieceTarget& target() const noexcept { return cutter_.target(); }

  private:
    std::vector<carving::CarveKind> kinds_;
    carving::FileSource source_;
    carving::PiecePlanner planner_;
    carving::PieceCutter cutter_;
};

// One piece of All as planned: its record as far as the plan fills it, its
// warnings, and the range to cut.
struct PlannedStep {
    PieceRecord record;
    std::vector<std::string> warnings;
    carving::PieceRange range;
};

// Plans each piece of All: where it ends; its cut is the pool's.
class PieceStep {
  public:
    PieceStep(const AllOptions& options, const carving::FileDescriptor& data)
        : cutter_(data, options.end, target_along(options), max_size_limit(options.max_size)) {}

    // Fills `step` as far as it gets; a failure throws.
    void plan(const carving::PieceBatch::Pair& pair, PlannedStep& step) {
        carving::PieceRange range{.start = 0, .end = 0, .name = pair.start_text};
        PieceRecord& record = step.record;
        record.path = carving::piece_path(cutter_.target(), range);
        range = carving::read_piece_range(pair.start_text, pair.end_text);
        carving::PlannedPiece piece = cutter_.plan(range);
        record.start = static_cast<std::int64_t>(piece.start);
        record.end = static_cast<std::int64_t>(piece.end);
        record.reason = piece.reason;
        record.length = piece.length();
        step.warnings = std::move(piece.warnings);
        step.range = RangeCutter::planned_range(std::move(range), piece);
    }

    const carving::PieceCutter& cutter() const noexcept { return cutter_.cutter(); }

  private:
    RangeCutter cutter_;
};

}  // namespace

void run_one(const CutOptions& options, const std::string& start_text,
             const std::string& end_text) {
    const carving::PieceRange range = carving::read_piece_range(start_text, end_text);
    const carving::FileDescriptor data = carving::open_data_file(options.data_file);
    RangeCutter cutter(data, carving::next_position_kind(), target_for(options), std::nullopt);
    const carving::PlannedPiece piece = cutter.plan(range);
    const std::string path = carving::piece_path(cutter.target(), range);
    write_piece_warnings(path, piece.warnings, nullptr);
    cutter.cut(range, piece);
    print_line(path + " ok!");
}

void run_all(const AllOptions& options) {
    const carving::PositionList list = carving::read_list_file(options.list_file);
    carving::PieceBatch batch = batch_along(list, options.list_file);
    const carving::FileDescriptor data = carving::open_data_file(options.cut.data_file);
    TerminalProgress progress;
    progress.set_maximum(batch.last_index() + 1);
    PieceStep step(options, data);
    PieceRecords records(options.format, options.dry_run);
    std::uint64_t bytes_done = 0;
    const auto failed = [&](const PlannedStep& planned, const carving::Error& failure) {
        write_piece_warnings(planned.record.path, planned.warnings, &progress);
        progress.erase();
        records.print_failed(planned.record, failure.what());
    };
    // Pieces are cut on the pool's threads; what is printed of each, in order
    // on this one.
    carving::PiecePool pool;
    batch.run([&](const carving::PieceBatch::Pair& pair) {
        auto planned = std::make_shared<PlannedStep>();
        try {
            step.plan(pair, *planned);
        } catch (const carving::Error& failure) {
            pool.finish();  // the pieces before it first
            failed(*planned, failure);
            throw;
        }
        pool.add(
            {.cutter = options.dry_run ? nullptr : &step.cutter(),
             .range = planned->range,
             .done =
                 [&, planned, index = pair.index](const carving::PieceCut* cut) {
                     PieceRecord& record = planned->record;
                     write_piece_warnings(record.path, planned->warnings, &progress);
                     if (cut != nullptr) {
                         record.length = cut->bytes_copied;
                     }
                     if (StandardOutput::get().interactive()) {
                         progress.erase();
                     }
                     records.print(record);
                     bytes_done += record.length.value_or(0);
                     progress.set_position(index + 1, bytes_done);
                 },
             .failed = [&, planned](const carving::Error& failure) { failed(*planned, failure); }});
    });
    pool.finish();
}

}  // namespace command_line
