#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>

#include "carve_records.h"
#include "carving/carve/carve_ends.h"
#include "carving/carve/carve_positions.h"
#include "carving/carve/sha256.h"
#include "carving/files/byte_source.h"
#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "carving/files/system_calls.h"
#include "carving/lists/list_file_writer.h"
#include "carving/pieces/piece_cut.h"
#include "carving/text/integer_text.h"
#include "commands.h"
#include "find_kinds_showing_progress.h"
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

std::string sha256_of(carving::ByteSource& source, const carving::CarvedPiece& piece) {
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

void write_list(const CarveOptions& options, const std::vector<carving::KindPosition>& positions,
                std::uint64_t end) {
    carving::ListFileWriter list(options.list_file, options.data_file);
    for (const carving::KindPosition& at : positions) {
        list.append_number(static_cast<std::int64_t>(at.position));
    }
    list.append_number(static_cast<std::int64_t>(end));
    StandardOutput::get().flush();
    list.commit();
}

// Where one piece goes and how it is reported.
struct PlannedPiece {
    carving::PieceRange range;
    carving::PieceTarget target;
    CarveRecord record;
};

PlannedPiece plan_piece(const CarveOptions& options, const carving::CarvedPiece& piece) {
    const carving::CarveKind& kind = options.kinds[piece.kind];
    PlannedPiece planned{
        .range = {.start = piece.start,
                  .end = piece.end,
                  .name = carving::render_decimal(static_cast<std::int64_t>(piece.start))},
        .target = {.prefix = options.prefix,
                   .extension = kind.extension,
                   .list_file = options.list_file},
        .record = {.kind = kind.name, .path = {}, .piece = &piece}};
    planned.record.path = carving::piece_path(planned.target, planned.range);
    return planned;
}

// Whether --min-size leaves the piece out.
bool shorter_than_asked(const CarveOptions& options, const carving::CarvedPiece& piece) {
    return options.min_size && piece.length() < *options.min_size;
}

// Cuts the piece file, or keeps the one there, or with --dry-run only plans it.
CarveResult cut_planned(const CarveOptions& options, const carving::FileDescriptor& data,
                        const PlannedPiece& planned, TerminalProgress& progress) {
    if (options.skip_existing && already_cut(planned.record.path, planned.record.piece->length())) {
        return CarveResult::kept;
    }
    if (options.dry_run) {
        return CarveResult::planned;
    }
    const carving::PieceCut cut = carving::cut_piece(data, planned.range, planned.target);
    write_short_piece_warning(cut, &progress);
    if (StandardOutput::get().interactive()) {
        progress.erase();
    }
    return CarveResult::cut;
}

// One piece of carve: its warnings, then the --min-size rule, the hash, the
// cut and the record.
class CarveStep {
  public:
    CarveStep(const CarveOptions& options, const carving::FileDescriptor& data,
              carving::ByteSource& hashed, TerminalProgress& progress)
        : options_(options),
          data_(data),
          hashed_(hashed),
          progress_(progress),
          records_(options.format, options.hash) {}

    void run(const carving::CarvedPiece& piece) {
        PlannedPiece planned = plan_piece(options_, piece);
        write_piece_warnings(planned.record.path, piece.warnings, &progress_);
        if (shorter_than_asked(options_, piece)) {
            if (options_.dry_run) {
                records_.print(planned.record, CarveResult::skipped);
            }
            return;
        }
        if (options_.hash) {
            planned.record.sha256 = sha256_of(hashed_, piece);
        }
        try {
            records_.print(planned.record, cut_planned(options_, data_, planned, progress_));
        } catch (const carving::Error& failure) {
            progress_.erase();
            records_.print_failed(planned.record, failure.what());
            throw;
        }
    }

  private:
    const CarveOptions& options_;
    // Every piece is cut from the one data file the command opened.
    const carving::FileDescriptor& data_;
    carving::ByteSource& hashed_;
    TerminalProgress& progress_;
    CarveRecords records_;
};

}  // namespace

void run_carve(const CarveOptions& options) {
    const auto data = carving::FileDescriptor::open_for_reading(
        options.data_file, carving::AcceptedFiles::regular_files_and_block_devices);
    carving::FileSource source(data);
    const std::uint64_t end = carving::search_end(options.search, source.size());
    TerminalProgress progress;
    const std::vector<carving::KindPosition> positions =
        find_kinds_showing_progress(data, options.kinds, options.search, end, progress);
    if (!options.list_file.empty()) {
        write_list(options, positions, end);
    }
    if (positions.empty()) {
        write_notice(
            "no piece found: no heading of the kinds asked for stands where a file of "
            "its kind can begin",
            &progress);
        return;
    }
    progress.set_maximum(positions.size());
    carving::CarveEnds ends(options.kinds, source, options.max_size);
    carving::FileSource hashed(data);
    CarveStep step(options, data, hashed, progress);
    std::uint64_t bytes_done = 0;
    for (std::size_t i = 0, next = 0; i < positions.size(); ++i) {
        next = std::max(next, i);
        while (next < positions.size() && positions[next].position == positions[i].position) {
            ++next;
        }
        const std::uint64_t next_position =
            next < positions.size() ? positions[next].position : end;
        const carving::CarvedPiece piece = ends.end_of(positions[i], next_position);
        step.run(piece);
        bytes_done += piece.length();
        progress.set_position(i + 1, bytes_done);
    }
}

}  // namespace command_line
