#include <optional>

#include "carving/carve/carve_positions.h"
#include "carving/files/file_descriptor.h"
#include "carving/lists/list_file_writer.h"
#include "commands.h"
#include "find_files.h"
#include "kind_search.h"
#include "record_format.h"
#include "standard_output.h"
#include "terminal_progress.h"

namespace command_line {
namespace {

// One record: the kind ("size" for the last line), the heading's offset (the
// size for the last line) and the position.
void print_record(RecordFormat format, std::string_view kind, std::uint64_t offset,
                  std::uint64_t position) {
    StandardOutput& out = StandardOutput::get();
    if (format == RecordFormat::tsv) {
        append_tsv_field(out, kind);
        out.append('\t');
    } else if (format == RecordFormat::jsonl) {
        out.append("{\"kind\":");
        append_json_string(out, kind);
        out.append(",\"offset\":");
    }
    if (format != RecordFormat::lines) {
        out.append_number(static_cast<std::int64_t>(offset));
        out.append(format == RecordFormat::tsv ? "\t" : ",\"position\":");
    }
    out.append_number(static_cast<std::int64_t>(position));
    out.append(format == RecordFormat::jsonl ? "}\n" : "\n");
}

}  // namespace

void run_find_kinds(const FindOptions& options) {
    FindFiles files(options);
    const std::uint64_t size = files.data.size();
    std::vector<carving::KindPosition> positions;
    {
        TerminalProgress progress;
        positions = find_kinds_showing_progress(files.data, options.kinds, {}, size, progress);
    }
    if (options.format == RecordFormat::tsv) {
        StandardOutput::get().append("kind\toffset\tposition\n");
    }
    const auto add_line = [&](std::string_view kind, std::uint64_t offset, std::uint64_t position) {
        print_record(options.format, kind, offset, position);
        if (files.list) {
            files.list->append_number(static_cast<std::int64_t>(position));
        }
    };
    for (const carving::KindPosition& at : positions) {
        add_line(options.kinds[at.kind].name, at.heading, at.position);
    }
    // As Find, an empty file adds no line at all.
    if (size > 0) {
        add_line("size", size, size);
    }
    files.commit_list();
}

}  // namespace command_line
