/*
 * Runs find with kinds: opens the data and list files, then scans for every position of the kinds.
 * Each position is printed as a record and appended to the list as it arrives, while a progress
 * line follows the scan's offset. The size record comes after the scan, then the list is
 * committed.
 */
#include <string_view>
#include <vector>

#include "carving/carve/kind_positions.h"
#include "commands.h"
#include "find_command_files.h"
#include "find_records.h"
#include "standard_output.h"
#include "terminal_progress.h"

namespace command_line {
namespace {

// Keeps the order of the kinds, since a found position's kind number picks its head by index in
// this list.
std::vector<std::string_view> names_of(const std::vector<carving::CarveKind>& kinds) {
    std::vector<std::string_view> names;
    for (const carving::CarveKind& kind : kinds) {
        names.push_back(kind.name);
    }
    return names;
}

// Prints each position as the scan finds it, and streams it into the list.
class PrintedPositions final : public carving::KindPositionSink {
  public:
    PrintedPositions(FindRecords& records, FindCommandFiles& files, TerminalProgress& progress)
        : records_(records), files_(files), progress_(progress) {}

    void take(const carving::KindPosition& at) override {
        // On a terminal the progress line is erased before the record is printed.
        if (StandardOutput::get().interactive()) {
            progress_.erase();
        }
        // The heading's offset fills the offset column and the position the position column.
        records_.print(at.kind, at.heading, static_cast<std::int64_t>(at.position));
        files_.add_to_list(static_cast<std::int64_t>(at.position));
    }
    void scan_ended(bool) override {}

  private:
    FindRecords& records_;
    FindCommandFiles& files_;
    TerminalProgress& progress_;
};

}  // namespace

void run_find_kinds(const FindOptions& options) {
    FindCommandFiles files(options);
    const std::uint64_t size = files.data.size();
    FindRecords records(options.format, names_of(options.kinds));
    {
        TerminalProgress progress;
        progress.set_maximum(size);
        PrintedPositions printed(records, files, progress);
        carving::scan_kind_positions(
            files.data, options.kinds, {}, printed,
            [&progress](std::uint64_t offset) { progress.set_position(offset, offset); },
            options.threads);
    }
    // As Find, an empty file adds no line at all.
    if (size > 0) {
        records.print_size(size);
        files.add_to_list(static_cast<std::int64_t>(size));
    }
    files.commit_list();
}

}  // namespace command_line
