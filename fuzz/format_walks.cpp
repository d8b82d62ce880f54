// Every built-in format's begins check and walk over any bytes: no crash,
// and at each start the walker that shares its work between walks (as carve
// asks them, ascending) answers as a walker of its own does; an end whose
// structure checked out has a length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "carving/carve/formats/format.h"
#include "carving/files/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    carving::MemorySource source(std::as_bytes(std::span(data, size)));
    for (const carving::Format* format : carving::built_in_formats()) {
        const std::unique_ptr<carving::FormatWalker> shared = format->walker(source);
        for (std::uint64_t start = 0; start < size; ++start) {
            if (!format->begins(source, start)) {
                continue;
            }
            const carving::WalkedEnd end = shared->walk(start);
            const carving::WalkedEnd alone = format->walker(source)->walk(start);
            if (end.length != alone.length || end.structure != alone.structure ||
                end.problem != alone.problem) {
                std::abort();
            }
            // A checked end has a length. It may reach past the bytes where a
            // header says so (the data file is truncated; the planner cuts
            // the piece at the data's end).
            if (end.structure == carving::Structure::checked && !end.length) {
                std::abort();
            }
        }
    }
    return 0;
}
