#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "carve_records.h"
#include "carving/carve/kind_positions.h"
#include "carving/carve/piece_plan.h"
#include "carving/carve/piece_stream.h"
#include "carving/carve/sha256.h"
#include "carving/files/byte_source.h"
#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "carving/files/system_calls.h"
#include "carving/lists/list_file_writer.h"
#include "carving/pieces/piece_cut.h"
#include "carving/pieces/piece_pool.h"
#include "carving/text/integer_text.h"
#include "commands.h"
#include "option_values.h"
#include "standard_error.h"
#include "standard_output.h"
#include "terminal_progress.h"

namespace command_line {
namespace {

// Whether the piece file is already there, whole: a regular file (not a
// link) of exactly the planned length.
bool already_cut(const std::string& path, std::uint64_t length) {
    carving::FileStatus info{};
    return carving::system_calls().lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::uint64_t>(info.st_size) == length;
}

std::string sha256_of(carving::ByteSource& source, const carving::PlannedPiece& piece) {
    carving::Sha256 hash;
    for (std::uint64_t at = piece.start; at < piece.end;) {
        const auto part = source.view(at, static_cast<std::size_t>(std::min<std::uint64_t>(
                                              piece.end - at, carving::ByteSource::kMostViewed)));
        if (part.empty()) {
            break;
        }
        hash.add(part);
        at += part.size();
    }
    return hash.hex_digest();
}

// Where one piece goes and how it is reported.
struct PieceOutput {
    carving::PieceRange range;
    CarveRecord record;
};

// The cutters of carve's pieces, one for each kind (it brings the
// extension), made once for the whole command: each reads the data file's
// size once, and opens (and makes) the prefix's folder at its first piece.
// Pieces are cut as planned, within the data file as it was.
std::vector<carving::PieceCutter> cutters_for(const CarveOptions& options,
                                              const carving::FileDescriptor& data) {
    std::vector<carving::PieceCutter> cutters;
    cutters.reserve(options.kinds.size());
    for (const carving::CarveKind& kind : options.kinds) {
        cutters.emplace_back(data, carving::PieceTarget{.prefix = options.prefix,
                                                        .extension = kind.extension,
                                                        .list_file = options.list_file,
                                                        .planned = true,
                                                        .makes_folders = true});
    }
    return cutters;
}

PieceOutput output_of(const CarveOptions& options, const carving::PieceCutter& cutter,
                      const carving::PlannedPiece& piece) {
    PieceOutput output{
        .range = {.start = piece.start,
                  .end = piece.end,
                  .name = carving::render_decimal(static_cast<std::int64_t>(piece.start))},
        .record = {.kind = options.kinds[piece.kind].name, .path = {}, .piece = &piece}};
    output.record.path = carving::piece_path(cutter.target(), output.range);
    return output;
}

// Whether --min-size leaves the piece out.
bool shorter_than_asked(const CarveOptions& options, const carving::PlannedPiece& piece) {
    return options.min_size && piece.length() < *options.min_size;
}

// Each piece of carve as soon as it is planned: its warnings, then the
// --min-size rule, the hash, the cut and the record. The pieces are cut on
// the pool's threads; what is printed of each, in order on this one.
class CarveStep final : public carving::PieceSink {
  public:
    CarveStep(const CarveOptions& options, const carving::FileDescriptor& data,
              TerminalProgress& progress)
        : options_(options),
          cutters_(cutters_for(options, data)),
          hashed_(data),
          progress_(progress),
          records_(options.format, options.hash) {}

    void take(const carving::PlannedPiece& piece) override {
        ++count_;
        const carving::PieceCutter& cutter = cutters_[piece.kind];
        auto output = std::make_shared<PieceOutput>(output_of(options_, cutter, piece));
        // The record points at the planned piece, which lives only as long
        // as this call.
        auto planned = std::make_shared<carving::PlannedPiece>(piece);
        output->record.piece = planned.get();
        std::optional<CarveResult> result;
        if (shorter_than_asked(options_, piece)) {
            result = CarveResult::skipped;
        } else {
            if (options_.hash) {
                output->record.sha256 = sha256_of(hashed_, piece);
            }
            if (options_.skip_existing && already_cut(output->record.path, piece.length())) {
                result = CarveResult::kept;
            } else if (options_.dry_run) {
                result = CarveResult::planned;
            }
        }
        pool_.add({.cutter = result ? nullptr : &cutter,
                   .range = output->range,
                   .done =
                       [this, output, planned, result](const carving::PieceCut*) {
                           write_piece_warnings(output->record.path, planned->warnings, &progress_);
                           if (result == CarveResult::skipped && !options_.dry_run) {
                               return;
                           }
                           if (!result && StandardOutput::get().interactive()) {
                               progress_.erase();
                           }
                           records_.print(output->record, result.value_or(CarveResult::cut));
                       },
                   .failed =
                       [this, output, planned](const carving::Error& failure) {
                           write_piece_warnings(output->record.path, planned->warnings, &progress_);
                           progress_.erase();
                           records_.print_failed(output->record, failure.what());
                       }});
    }

    // Waits for every piece taken to be cut and its record printed.
    void finish() { pool_.finish(); }

    // How many pieces were planned, those left out by --min-size included.
    std::uint64_t count() const noexcept { return count_; }

  private:
    const CarveOptions& options_;
    // Every piece is cut from the one data file the command opened.
    std::vector<carving::PieceCutter> cutters_;
    carving::FileSource hashed_;
    TerminalProgress& progress_;
    CarveRecords records_;
    std::uint64_t count_ = 0;
    carving::PiecePool pool_;  // last: its threads end before the cutters go
};

// The positions as the scan finds them: into the list file, when one is
// named, and on to be planned and cut.
class CarvedPositions final : public carving::KindPositionSink {
  public:
    CarvedPositions(carving::PieceStream& stream, std::optional<carving::ListFileWriter>& list)
        : stream_(stream), list_(list) {}

    void take(const carving::KindPosition& at) override {
        if (list_) {
            list_->append_number(static_cast<std::int64_t>(at.position));
        }
        stream_.take(at);
    }
    void scan_ended(bool complete) override { stream_.scan_ended(complete); }

  private:
    carving::PieceStream& stream_;
    std::optional<carving::ListFileWriter>& list_;
};

}  // namespace

void run_carve(const CarveOptions& options) {
    const carving::FileDescriptor data = carving::open_data_file(options.data_file);
    std::optional<carving::ListFileWriter> list;
    if (!options.list_file.empty()) {
        list.emplace(options.list_file, options.data_file);
    }
    carving::FileSource source(data);
    const std::uint64_t end = carving::search_end(options.search, source.size());
    TerminalProgress progress;
    progress.set_maximum(end);
    carving::PiecePlanner planner(options.kinds, source, max_size_limit(options.max_size));
    CarveStep step(options, data, progress);
    carving::PieceStream stream(planner, end, step);
    CarvedPositions positions(stream, list);
    try {
        carving::scan_kind_positions(
            data, options.kinds, options.search, positions,
            [&progress](std::uint64_t offset) { progress.set_position(offset, offset); });
    } catch (...) {
        step.finish();  // the pieces planned before the failure are cut
        throw;
    }
    step.finish();
    if (step.count() == 0) {
        write_notice(
            "no piece found: no heading of the kinds asked for stands where a file of "
            "its kind can begin",
            &progress);
    }
    // The list replaces an old one only once every piece is cut and every
    // record has reached standard output.
    if (list) {
        list->append_number(static_cast<std::int64_t>(end));
        StandardOutput::get().flush();
        list->commit();
    }
}

}  // namespace command_line
