// Every built-in format's walk from every start its check lets through, over
// any bytes: no crash, no read outside them, no hang; and a walker that
// shares its work between starts agrees, start by start, with one that walks
// each start alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "carving/carve/formats/format.h"
#include "carving/files/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    carving::MemorySource source(std::as_bytes(std::span(data, size)));
    for (const carving::Format* format : carving::built_in_formats()) {
        const auto shared = format->walker(source);
        for (std::uint64_t at = 0; at < size; ++at) {
            if (!format->begins(source, at)) {
                continue;
            }
            const carving::WalkedEnd walked = shared->walk(at);
            const carving::WalkedEnd alone = format->walker(source)->walk(at);
            if (walked.length != alone.length || walked.structure != alone.structure ||
                walked.problem != alone.problem) {
                std::abort();
            }
        }
    }
    return 0;
}
