// RIFF and IFF files: a header naming the file's size, then a list of chunks
// (id, size, data, a pad byte after data of odd size).

#include <limits>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"

namespace carving {
namespace {

constexpr std::uint64_t kSizeInDs64 = 0xFFFFFFFF;
constexpr std::uint64_t kFirstChunk = 12;

struct ChunkList {
    bool big_endian = false;
    // For RF64 and BW64: the data chunk's size when its field reads 0xFFFFFFFF.
    std::optional<std::uint64_t> data_size_in_ds64;
};

std::uint64_t read_size(std::span<const std::byte> bytes, std::size_t at, bool big_endian) {
    return big_endian ? read_big_endian(bytes, at, 4) : read_little_endian(bytes, at, 4);
}

// Where the walk of the chunk list from the first chunk to `declared_end`
// stops: at declared_end, one past it, further, or nothing when a chunk
// header lies past the source's end.
std::optional<std::uint64_t> walk_chunks(ByteSource& source, std::uint64_t start,
                                         std::uint64_t declared_end, const ChunkList& list) {
    std::uint64_t at = start + kFirstChunk;
    while (at < declared_end) {
        const auto header = view_exactly(source, at, 8);
        if (header.empty()) {
            return std::nullopt;
        }
        std::uint64_t size = read_size(header, 4, list.big_endian);
        if (size == kSizeInDs64 && list.data_size_in_ds64 && spells(header, 0, "data")) {
            size = *list.data_size_in_ds64;
        }
        if (size > std::numeric_limits<std::uint64_t>::max() - at - 9) {
            return std::numeric_limits<std::uint64_t>::max();
        }
        at += 8 + size + size % 2;
    }
    return at;
}

// The file of `length` (8 + its header's size) at `start`, its chunk list
// walked: the pad byte and whether the structure held.
WalkedEnd end_by_chunks(ByteSource& source, std::uint64_t start, std::uint64_t length,
                        const ChunkList& list) {
    WalkedEnd end{.length = length, .structure = Structure::checked, .problem = {}};
    if (length > source.size() - std::min(start, source.size())) {
        end.structure = Structure::broken;
        end.problem = "the data file ends inside it";
        return end;
    }
    const std::uint64_t declared_end = start + length;
    const std::optional<std::uint64_t> walked = walk_chunks(source, start, declared_end, list);
    if (walked == declared_end) {
        return end;
    }
    if (walked == declared_end + 1) {
        // The last chunk is of odd size and the header counts no pad byte
        // after it: the file has one only if the next byte is that pad.
        const auto pad = view_exactly(source, declared_end, 1);
        if (!pad.empty() && pad[0] == std::byte{0}) {
            end.length = length + 1;
        }
        return end;
    }
    end.structure = Structure::broken;
    end.problem = "its chunk list does not end where its header says";
    return end;
}

WalkedEnd no_header(std::string problem) {
    return {.length = std::nullopt, .structure = Structure::broken, .problem = std::move(problem)};
}

}  // namespace

bool riff_begins(ByteSource& source, std::uint64_t start) {
    const auto id = view_exactly(source, start, 4);
    return !id.empty() && (spells(id, 0, "RIFF") || spells(id, 0, "RIFX") ||
                           spells(id, 0, "RF64") || spells(id, 0, "BW64"));
}

bool form_begins(ByteSource& source, std::uint64_t start) {
    const auto id = view_exactly(source, start, 4);
    return !id.empty() && spells(id, 0, "FORM");
}

WalkedEnd walk_riff(ByteSource& source, std::uint64_t start) {
    const auto header = source.view(start, 36);
    if (header.size() < kFirstChunk || !riff_begins(source, start)) {
        return no_header("no RIFF, RIFX, RF64 or BW64 header whose size can be read");
    }
    const auto read_header = [&](std::size_t at, std::size_t width) {
        return read_little_endian(header, at, width);
    };
    const bool big_endian = spells(header, 0, "RIFX");
    const std::uint64_t size = read_size(header, 4, big_endian);
    if (spells(header, 0, "RIFF") || big_endian) {
        if (size < 4 || size == kSizeInDs64) {
            return no_header("a RIFF header whose size cannot be right");
        }
        return end_by_chunks(source, start, size + 8,
                             {.big_endian = big_endian, .data_size_in_ds64 = std::nullopt});
    }
    // The ds64 chunk: id, size, then the 64-bit RIFF size and data size.
    if (size != kSizeInDs64 || header.size() < 36 || !spells(header, 12, "ds64")) {
        return no_header("an RF64 or BW64 header without its ds64 chunk");
    }
    const std::uint64_t riff_size = read_header(20, 8);
    if (riff_size < 4 || riff_size > std::numeric_limits<std::uint64_t>::max() - 9) {
        return no_header("an RF64 or BW64 header whose size cannot be right");
    }
    return end_by_chunks(source, start, riff_size + 8,
                         {.big_endian = false, .data_size_in_ds64 = read_header(28, 8)});
}

WalkedEnd walk_form(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kFirstChunk);
    if (header.empty() || !spells(header, 0, "FORM")) {
        return no_header("no FORM header whose size can be read");
    }
    const std::uint64_t size = read_big_endian(header, 4, 4);
    if (size < 4) {
        return no_header("a FORM header whose size cannot be right");
    }
    return end_by_chunks(source, start, size + 8,
                         {.big_endian = true, .data_size_in_ds64 = std::nullopt});
}

}  // namespace carving
