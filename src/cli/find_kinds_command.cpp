#include <string_view>
#include <vector>

#include "carving/carve/carve_positions.h"
#include "commands.h"
#include "find_command_files.h"
#include "find_kinds_showing_progress.h"
#include "find_records.h"
#include "terminal_progress.h"

namespace command_line {

void run_find_kinds(const FindOptions& options) {
    FindCommandFiles files(options);
    const std::uint64_t size = files.data.size();
    std::vector<carving::KindPosition> positions;
    {
        TerminalProgress progress;
        positions = find_kinds_showing_progress(files.data, options.kinds, {}, size, progress);
    }
    std::vector<std::string_view> names;
    for (const carving::CarveKind& kind : options.kinds) {
        names.push_back(kind.name);
    }
    FindRecords records(options.format, names);
    for (const carving::KindPosition& at : positions) {
        records.print(at.kind, at.heading, static_cast<std::int64_t>(at.position));
        files.add_to_list(static_cast<std::int64_t>(at.position));
    }
    // As Find, an empty file adds no line at all.
    if (size > 0) {
        records.print_size(size);
        files.add_to_list(static_cast<std::int64_t>(size));
    }
    files.commit_list();
}

}  // namespace command_line
