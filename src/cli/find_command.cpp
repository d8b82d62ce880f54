#include <cstdint>
#include <span>

#include "carving/search/signature_search.h"
#include "commands.h"
#include "find_command_files.h"
#include "find_records.h"
#include "standard_output.h"
#include "terminal_progress.h"

namespace command_line {
namespace {

// Hands each line a search finds, as it is found, to the records on standard
// output and to the list file, keeping nothing: memory stays flat in the
// number of hits. The terminal's progress line follows the search.
class FoundLines final : public carving::SearchObserver {
  public:
    FoundLines(std::int64_t correction, FindRecords& records, FindCommandFiles& files,
               TerminalProgress& progress)
        : correction_(correction), records_(records), files_(files), progress_(progress) {}

    void size_known(std::uint64_t size) override { progress_.set_maximum(size); }
    void scan_started() override {}
    carving::SearchFlow found(std::span<const std::uint64_t> offsets) override {
        records_.print_each(0, offsets, correction_);
        for (const std::uint64_t offset : offsets) {
            files_.add_to_list(carving::position_of(offset, correction_));
        }
        if (out_.interactive()) {
            progress_.erase();
            out_.flush();
        }
        progress_.set_position(offsets.back(), offsets.back());
        return carving::SearchFlow::go_on;
    }
    void scan_finished(std::uint64_t size) override {
        progress_.erase();
        records_.print_size(size);
        files_.add_to_list(static_cast<std::int64_t>(size));
    }

  private:
    std::int64_t correction_;
    FindRecords& records_;
    FindCommandFiles& files_;
    TerminalProgress& progress_;
    StandardOutput& out_ = StandardOutput::get();
};

}  // namespace

void run_find(const FindOptions& options) {
    FindCommandFiles files(options);
    // A table has its header even when the file is empty and no scan starts.
    FindRecords records(options.format, {"found"});
    TerminalProgress progress;
    FoundLines lines(options.correction, records, files, progress);
    // An empty file, as in the window's Find, adds no line at all.
    carving::search_file(files.data, options.signature, options.correction, lines, options.threads);
    files.commit_list();
}

}  // namespace command_line
