#include <unistd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "carving/byte_source.h"
#include "carving/error.h"
#include "carving/file_descriptor.h"
#include "carving/format_walks.h"
#include "carving/integer_text.h"
#include "carving/list_file_reader.h"
#include "carving/piece_batch.h"
#include "carving/piece_cut.h"
#include "carving/position_list.h"
#include "commands.h"
#include "piece_records.h"
#include "standard_output.h"
#include "terminal_progress.h"

namespace command_line {
namespace {

carving::PieceRequest request_for(const CutOptions& options) {
    return {.data_file = options.data_file,
            .start_text = {},
            .end_text = {},
            .prefix = options.prefix,
            .extension = options.extension};
}

void warn(TerminalProgress& progress, const std::string& text) {
    progress.erase();
    const std::string line = "nareznik-cli: warning: " + text + "\n";
    // A warning that cannot be written is no reason to stop the batch.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

carving::PieceBatch batch_along(const carving::PositionList& list, const std::string& list_file) {
    try {
        return carving::PieceBatch(list);
    } catch (const carving::Error& failure) {
        throw carving::Error("The list file '" + list_file + "': " + failure.what());
    }
}

// Decides where one piece of All ends, warning where that is not where the
// options asked, and writes that end into the request.
class PiecePlanner {
  public:
    PiecePlanner(const AllOptions& options, const carving::FileDescriptor& data,
                 TerminalProgress& progress)
        : options_(options), data_(data), source_(data), progress_(progress) {}

    void plan(carving::PieceRequest& request, PieceRecord& record) const {
        const auto start = carving::try_parse_integer_text(request.start_text);
        const auto end = carving::try_parse_integer_text(request.end_text);
        if (!start || !end || *start < 0 || *end < *start) {
            // cut_piece refuses such a range before it touches any file, and
            // its Error says why in the words One uses.
            carving::cut_piece(request);
            throw std::logic_error("a range that cut_piece accepts was judged bad");
        }
        record.start = *start;
        record.end = *end;
        record.reason = EndReason::next;
        const std::uint64_t size = data_.size();
        if (options_.end == PieceEnd::riff) {
            end_at_riff_length(record, size);
        }
        if (options_.max_size &&
            static_cast<std::uint64_t>(*record.end - *record.start) > *options_.max_size) {
            warn(progress_, quoted(record.path) + " is cut at " +
                                std::to_string(*options_.max_size) +
                                " bytes (--max-size); it would have held " +
                                std::to_string(*record.end - *record.start));
            record.end = *record.start + static_cast<std::int64_t>(*options_.max_size);
            record.reason = EndReason::max_size;
        }
        request.end_text = carving::render_decimal(*record.end);
        // What the copy would give: it ends where the data file does.
        const auto clip = [&](std::int64_t at) {
            return std::min(static_cast<std::uint64_t>(at), size);
        };
        record.length = clip(*record.end) - clip(*record.start);
    }

  private:
    void end_at_riff_length(PieceRecord& record, std::uint64_t size) const {
        const auto start = static_cast<std::uint64_t>(*record.start);
        const auto available = start < size ? size - start : 0;
        // The walk of the chunk list decides whether a pad byte follows.
        const std::optional<std::uint64_t> length = carving::walk_riff(source_, start).length;
        if (!length) {
            warn(progress_,
                 quoted(record.path) +
                     " starts with no RIFF, RIFX, RF64 or BW64 header whose size can be read; it "
                     "ends at the next position");
            return;
        }
        if (*length > available) {
            warn(progress_, quoted(record.path) + " is truncated: its header gives " +
                                std::to_string(*length) + " bytes, the data file holds " +
                                std::to_string(available) + " from its start");
            record.end = static_cast<std::int64_t>(size);
            record.reason = EndReason::file_end;
            return;
        }
        record.end = static_cast<std::int64_t>(start + *length);
        record.reason = EndReason::riff;
    }

    const AllOptions& options_;
    const carving::FileDescriptor& data_;
    mutable carving::FileSource source_;
    TerminalProgress& progress_;
};

}  // namespace

void run_one(const CutOptions& options, const std::string& start_text,
             const std::string& end_text) {
    carving::PieceRequest request = request_for(options);
    request.start_text = start_text;
    request.end_text = end_text;
    print_line(carving::cut_piece(request).path + " ok!");
}

void run_all(const AllOptions& options) {
    const carving::PositionList list = carving::read_list_file(options.list_file);
    carving::PieceBatch batch = batch_along(list, options.list_file);
    const auto data = carving::FileDescriptor::open_for_reading(
        options.cut.data_file, carving::AcceptedFiles::regular_files_and_block_devices);
    TerminalProgress progress;
    progress.set_maximum(batch.last_index() + 1);
    const PiecePlanner planner(options, data, progress);
    PieceRecords records(options.format, options.dry_run);
    carving::PieceRequest request = request_for(options.cut);
    request.list_file = options.list_file;
    std::uint64_t bytes_done = 0;
    while (!batch.done()) {
        carving::PieceBatch::Pair pair = batch.next();
        request.start_text = std::move(pair.start_text);
        request.end_text = std::move(pair.end_text);
        PieceRecord record{.path = carving::piece_path(request)};
        try {
            planner.plan(request, record);
            if (!options.dry_run) {
                const carving::PieceCut cut = carving::cut_piece(request);
                record.length = cut.bytes_copied;
                if (cut.bytes_copied < cut.range_length) {
                    warn(progress, quoted(record.path) + " holds " +
                                       std::to_string(cut.bytes_copied) + " of its " +
                                       std::to_string(cut.range_length) +
                                       " bytes: the data file ended first");
                }
            }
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
    }
}

}  // namespace command_line
