#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "carving/lists/list_file_writer.h"
#include "carving/lists/nearby_decimals.h"
#include "carving/lists/position_list.h"
#include "carving/search/signature_search.h"
#include "commands.h"
#include "find_files.h"
#include "record_format.h"
#include "standard_output.h"
#include "terminal_progress.h"

namespace command_line {
namespace {

// {"kind":"found","offset":N,"position":N} and a line break, with room for
// the fixed-size copy of the last number.
constexpr std::size_t kLongestRecord = 40 + 2 * carving::NearbyDecimals::kLongest;

char* put(char* at, std::string_view text) {
    return text.copy(at, text.size()) + at;
}

// The numbers of the records, each column ascending in a search.
struct RecordNumbers {
    carving::NearbyDecimals offsets;
    carving::NearbyDecimals positions;
};

// One record per list line, as the line is found, at most kLongestRecord
// bytes: the occurrence's offset and its position, or for the last line the
// file's size twice.
template <RecordFormat format>
char* put_record(char* at, RecordNumbers& numbers, std::string_view kind, std::uint64_t offset,
                 std::int64_t position) {
    if constexpr (format == RecordFormat::lines) {
        at = numbers.positions.put(at, position);
    } else if constexpr (format == RecordFormat::tsv) {
        at = put(at, kind);
        *at++ = '\t';
        at = numbers.offsets.put(at, static_cast<std::int64_t>(offset));
        *at++ = '\t';
        at = numbers.positions.put(at, position);
    } else {
        at = put(at, "{\"kind\":\"");
        at = put(at, kind);
        at = put(at, "\",\"offset\":");
        at = numbers.offsets.put(at, static_cast<std::int64_t>(offset));
        at = put(at, ",\"position\":");
        at = numbers.positions.put(at, position);
        *at++ = '}';
    }
    *at++ = '\n';
    return at;
}

// Streams what a search finds to standard output and, when asked, into a
// list file, keeping nothing: memory stays flat in the number of hits.
class StreamingSearch final : public carving::SearchObserver {
  public:
    // A table has its heading even when the file is empty and no scan starts.
    StreamingSearch(const FindOptions& options, carving::ListFileWriter* list)
        : options_(options), list_(list) {
        if (options_.format == RecordFormat::tsv) {
            out_.append("kind\toffset\tposition\n");
        }
    }

    void size_known(std::uint64_t size) override { progress_.set_maximum(size); }
    void scan_started() override {}
    carving::SearchFlow found(std::span<const std::uint64_t> offsets) override {
        switch (options_.format) {
            case RecordFormat::lines:
                append_found<RecordFormat::lines>(offsets);
                break;
            case RecordFormat::tsv:
                append_found<RecordFormat::tsv>(offsets);
                break;
            case RecordFormat::jsonl:
                append_found<RecordFormat::jsonl>(offsets);
                break;
        }
        if (list_ != nullptr) {
            for (const std::uint64_t offset : offsets) {
                list_->append_number(carving::position_of(offset, options_.correction));
            }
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
        const auto size_line = static_cast<std::int64_t>(size);
        char* at = out_.room(kLongestRecord);
        switch (options_.format) {
            case RecordFormat::lines:
                at = put_record<RecordFormat::lines>(at, numbers_, {}, size, size_line);
                break;
            case RecordFormat::tsv:
                at = put_record<RecordFormat::tsv>(at, numbers_, "size", size, size_line);
                break;
            case RecordFormat::jsonl:
                at = put_record<RecordFormat::jsonl>(at, numbers_, "size", size, size_line);
                break;
        }
        out_.commit(at);
        if (list_ != nullptr) {
            list_->append_number(size_line);
        }
    }

  private:
    template <RecordFormat format>
    void append_found(std::span<const std::uint64_t> offsets) {
        constexpr std::size_t kRecordsAtOnce = StandardOutput::kCapacity / kLongestRecord;
        while (!offsets.empty()) {
            const auto part = offsets.first(std::min(offsets.size(), kRecordsAtOnce));
            char* at = out_.room(part.size() * kLongestRecord);
            for (const std::uint64_t offset : part) {
                at = put_record<format>(at, numbers_, "found", offset,
                                        carving::position_of(offset, options_.correction));
            }
            out_.commit(at);
            offsets = offsets.subspan(part.size());
        }
    }

    const FindOptions& options_;
    carving::ListFileWriter* list_;
    StandardOutput& out_ = StandardOutput::get();
    RecordNumbers numbers_;
    TerminalProgress progress_;
};

}  // namespace

void run_find(const FindOptions& options) {
    FindFiles files(options);
    StreamingSearch search(options, files.list ? &*files.list : nullptr);
    // An empty file, as in the window's Find, adds no line at all.
    carving::search_file(files.data, options.signature, options.correction, search);
    files.commit_list();
}

}  // namespace command_line
