#include <optional>

#include "carving/carve_positions.h"
#include "carving/file_descriptor.h"
#include "carving/list_file_writer.h"
#include "commands.h"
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
    const auto file = carving::FileDescriptor::open_for_reading(
        options.data_file, carving::AcceptedFiles::regular_files_and_block_devices);
    std::optional<carving::ListFileWriter> list;
    if (!options.list_file.empty()) {
        list.emplace(options.list_file, options.data_file);
    }
    const std::uint64_t size = file.size();
    std::vector<carving::KindPosition> positions;
    {
        TerminalProgress progress;
        progress.set_maximum(size);
        positions = carving::find_kind_positions(
            file, options.kinds, {},
            [&progress](std::uint64_t offset) { progress.set_position(offset, offset); });
    }
    if (options.format == RecordFormat::tsv) {
        StandardOutput::get().append("kind\toffset\tposition\n");
    }
    for (const carving::KindPosition& at : positions) {
        print_record(options.format, options.kinds[at.kind].name, at.heading, at.position);
        if (list) {
            list->append_number(static_cast<std::int64_t>(at.position));
        }
    }
    // As Find, an empty file adds no line at all.
    if (size > 0) {
        print_record(options.format, "size", size, size);
        if (list) {
            list->append_number(static_cast<std::int64_t>(size));
        }
    }
    if (list) {
        // The list replaces an old one only once standard output took every line.
        StandardOutput::get().flush();
        list->commit();
    }
}

}  // namespace command_line
