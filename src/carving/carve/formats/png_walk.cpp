// PNG: an 8-byte signature, then chunks of a big-endian length, a four-letter
// type, the data and a CRC of type and data, the last of type IEND.

#include <array>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/crc32.h"
#include "carving/carve/formats/format_walks.h"

namespace carving {
namespace {

constexpr std::array<std::byte, 8> kSignature{std::byte{0x89}, std::byte{'P'},  std::byte{'N'},
                                              std::byte{'G'},  std::byte{0x0D}, std::byte{0x0A},
                                              std::byte{0x1A}, std::byte{0x0A}};
constexpr std::uint64_t kLongestChunk = 0x7FFFFFFF;

bool is_chunk_type(std::span<const std::byte> type) {
    for (const std::byte b : type) {
        const auto c = static_cast<unsigned char>(b);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

// The CRC of `length` bytes at `at`, or nothing when the source ends first.
std::optional<std::uint32_t> crc_of(ByteSource& source, std::uint64_t at, std::uint64_t length) {
    std::uint32_t crc = 0;
    while (length > 0) {
        const auto part = source.view(
            at, static_cast<std::size_t>(std::min<std::uint64_t>(length, ByteSource::kMostViewed)));
        if (part.empty()) {
            return std::nullopt;
        }
        crc = png_crc32(part, crc);
        at += part.size();
        length -= part.size();
    }
    return crc;
}

}  // namespace

bool png_begins(ByteSource& source, std::uint64_t start) {
    const auto signature = view_exactly(source, start, kSignature.size());
    return !signature.empty() && std::equal(signature.begin(), signature.end(), kSignature.begin());
}

WalkedEnd walk_png(ByteSource& source, std::uint64_t start) {
    WalkedEnd end{.length = std::nullopt, .structure = Structure::broken, .problem = {}};
    if (!png_begins(source, start)) {
        end.problem = "no PNG signature";
        return end;
    }
    const auto ends_inside = [&](std::uint64_t at) {
        end.problem = "the data file ends inside the chunk at " + std::to_string(at);
        return end;
    };
    for (std::uint64_t at = start + kSignature.size();;) {
        const auto header = view_exactly(source, at, 8);
        if (header.empty()) {
            return ends_inside(at);
        }
        const std::uint64_t length = read_big_endian(header, 0, 4);
        if (length > kLongestChunk || !is_chunk_type(header.subspan(4))) {
            end.problem = "no PNG chunk at " + std::to_string(at);
            return end;
        }
        const bool last = spells(header, 4, "IEND");
        const std::optional<std::uint32_t> crc = crc_of(source, at + 4, 4 + length);
        const auto stored = view_exactly(source, at + 8 + length, 4);
        if (!crc || stored.empty()) {
            return ends_inside(at);
        }
        if (*crc != read_big_endian(stored, 0, 4)) {
            end.problem = "the chunk at " + std::to_string(at) + " fails its CRC check";
            return end;
        }
        at += 12 + length;
        if (last) {
            end.length = at - start;
            end.structure = Structure::checked;
            return end;
        }
    }
}

}  // namespace carving
