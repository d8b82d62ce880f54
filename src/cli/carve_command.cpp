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
        cutters.emplace_back(data,
                             carving::PieceTarget{.prefix = options.prefix,
                                                  .extension = kind.extension,
                                                  .list_file = options.list_file,
                                                  .planned = true,
                                                  .makes_folders = true,
                                                  .kind_folder = options.by_kind ? kind.name : ""});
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

// Whether the piece is left out for its structure, which does not check out.
bool left_broken(const CarveOptions& options, const carving::PlannedPiece& piece) {
    return piece.structure == carving::Structure::broken && !options.keep_broken;
}

// Why the kind's min= leaves the piece out, or nothing where it does not.
std::optional<std::string> shorter_than_its_kind(const CarveOptions& options,
                                                 const carving::PlannedPiece& piece) {
    const std::optional<std::uint64_t>& least = options.kinds[piece.kind].min_size;
    if (!least || piece.length() >= *least) {
        return std::nullopt;
    }
    return "is not written: its " + std::to_string(piece.length()) +
           " bytes are fewer than its kind's min=" + std::to_string(*least);
}

// What becomes of a piece before any is cut: left out (by --min-size, the
// broken rule or its kind's min=), kept, or only planned; nothing where it is
// to be cut.
struct PieceFate {
    std::optional<CarveResult> result = std::nullopt;
    // A --min-size piece has no record unless it is a dry run.
    bool silent = false;
    std::optional<std::string> why = std::nullopt;
};

PieceFate fate_of(const CarveOptions& options, const carving::PlannedPiece& piece,
                  const std::string& path) {
    if (shorter_than_asked(options, piece)) {
        return {.result = CarveResult::skipped, .silent = !options.dry_run};
    }
    if (left_broken(options, piece)) {
        return {.result = CarveResult::broken};
    }
    if (std::optional<std::string> why = shorter_than_its_kind(options, piece)) {
        return {.result = CarveResult::skipped, .why = std::move(why)};
    }
    if (options.skip_existing && already_cut(path, piece.length())) {
        return {.result = CarveResult::kept};
    }
    if (options.dry_run) {
        return {.result = CarveResult::planned};
    }
    return {};
}

// Whether the list holds the piece: it was written, kept, or with --dry-run
// planned.
bool listed(const std::optional<CarveResult>& result) {
    return !result || result == CarveResult::kept || result == CarveResult::planned;
}

// Each piece of carve as soon as it is planned: the --min-size rule, the
// broken rule, the hash, the cut, then its warnings, record and line in the
// list file. The pieces are cut on the pool's threads; what is printed of
// each, in order on this one.
class CarveStep final : public carving::PieceSink {
  public:
    CarveStep(const CarveOptions& options, const carving::FileDescriptor& data,
              TerminalProgress& progress, std::optional<carving::ListFileWriter>& list)
        : options_(options),
          cutters_(cutters_for(options, data)),
          hashed_(data),
          progress_(progress),
          records_(options.format, options.hash),
          list_(list) {}

    void take(const carving::PlannedPiece& piece) override {
        ++count_;
        const carving::PieceCutter& cutter = cutters_[piece.kind];
        auto output = std::make_shared<PieceOutput>(output_of(options_, cutter, piece));
        // The record points at the planned piece, which lives only as long
        // as this call.
        auto planned = std::make_shared<carving::PlannedPiece>(piece);
        output->record.piece = planned.get();
        auto fate = std::make_shared<PieceFate>(fate_of(options_, piece, output->record.path));
        if (options_.hash && listed(fate->result)) {
            output->record.sha256 = sha256_of(hashed_, piece);
        }
        pool_.add({.cutter = fate->result ? nullptr : &cutter,
                   .range = output->range,
                   .done = [this, output, planned,
                            fate](const carving::PieceCut*) { deliver(*output, *planned, *fate); },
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
    // A piece's warnings, record and list line, in the order of the pieces.
    void deliver(const PieceOutput& output, const carving::PlannedPiece& piece,
                 const PieceFate& fate) {
        write_piece_warnings(output.record.path, piece.warnings, &progress_);
        if (fate.why) {
            write_piece_warnings(output.record.path, {*fate.why}, &progress_);
        }
        if (fate.silent) {
            return;
        }
        if (!fate.result && StandardOutput::get().interactive()) {
            progress_.erase();
        }
        records_.print(output.record, fate.result.value_or(CarveResult::cut));
        if (list_ && listed(fate.result)) {
            list_->append_number(static_cast<std::int64_t>(piece.start));
        }
    }

    const CarveOptions& options_;
    // Every piece is cut from the one data file the command opened.
    std::vector<carving::PieceCutter> cutters_;
    carving::FileSource hashed_;
    TerminalProgress& progress_;
    CarveRecords records_;
    // The start of each piece written (kept, or with --dry-run planned).
    std::optional<carving::ListFileWriter>& list_;
    std::uint64_t count_ = 0;
    carving::PiecePool pool_;  // last: its threads end before the cutters go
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
    CarveStep step(options, data, progress, list);
    carving::PieceStream stream(planner, end, step);
    try {
        carving::scan_kind_positions(
            data, options.kinds, options.search, stream,
            [&progress](std::uint64_t offset) { progress.set_position(offset, offset); },
            options.threads);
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
