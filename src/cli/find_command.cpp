#include <cstdint>
#include <span>

#include "carving/error.h"
#include "carving/file_descriptor.h"
#include "carving/integer_text.h"
#include "carving/list_file_writer.h"
#include "carving/position_list.h"
#include "carving/signature_search.h"
#include "commands.h"
#include "heading.h"
#include "standard_output.h"
#include "terminal_progress.h"

namespace command_line {
namespace {

// Collects the lines as the window's Find appends them, moving the bar to
// the offset of the latest occurrence.
class ListingSearch final : public carving::SearchObserver {
  public:
    explicit ListingSearch(carving::PositionList& lines) : lines_(lines) {}

    void size_known(std::uint64_t size) override {
        size_ = size;
        progress_.set_maximum(size);
    }
    void scan_started() override { progress_.set_position(0); }
    void found(std::span<const std::int64_t> positions, std::uint64_t last_offset) override {
        lines_.append_numbers(positions);
        progress_.set_position(last_offset);
    }
    void scan_finished(std::uint64_t size) override {
        lines_.append_number(static_cast<std::int64_t>(size));
        progress_.erase();
    }

    std::uint64_t size() const noexcept { return size_; }

  private:
    carving::PositionList& lines_;
    std::uint64_t size_ = 0;
    TerminalProgress progress_;
};

}  // namespace

void run_find(const FindOptions& options) {
    const carving::Signature signature = signature_from_heading(options.heading);
    const std::int64_t correction = carving::parse_integer_text(options.correction);
    carving::PositionList lines;
    ListingSearch search(lines);
    // Unlike the window's Find, a file that cannot be opened is an error here.
    const auto file = carving::FileDescriptor::open_for_reading(
        options.data_file, carving::AcceptedFiles::regular_files_and_block_devices);
    switch (carving::search_file(file, signature, correction, search)) {
        case carving::SearchOutcome::not_mapped:
            // Only an empty file has nothing to map; like the window's Find,
            // it adds no line at all.
            if (search.size() != 0) {
                throw carving::Error("Cannot map '" + options.data_file + "' for reading");
            }
            break;
        case carving::SearchOutcome::completed:
            break;
    }
    print_lines(lines);
    if (!options.list_file.empty()) {
        carving::write_list_file(options.list_file, lines, options.data_file);
    }
}

}  // namespace command_line
