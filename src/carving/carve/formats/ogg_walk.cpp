// Ogg: a physical stream of pages, each "OggS", version 0, flags, granule
// position, serial number, page number, CRC, a segment table and the body.

#include <array>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/crc32.h"
#include "carving/carve/formats/format_walks.h"

namespace carving {
namespace {

constexpr std::size_t kFixedHeader = 27;
constexpr std::size_t kCrcAt = 22;
constexpr unsigned kContinued = 0x01;
constexpr unsigned kBeginsStream = 0x02;
constexpr unsigned kEndsStream = 0x04;

unsigned flags_of(std::span<const std::byte> page) {
    return static_cast<unsigned>(page[5]);
}

bool is_page_header(std::span<const std::byte> header) {
    return header.size() >= kFixedHeader && spells(header, 0, "OggS") && header[4] == std::byte{0};
}

// The CRC of the page with its own CRC field read as zero.
std::uint32_t page_crc(std::span<const std::byte> page) {
    constexpr std::array<std::byte, 4> kZero{};
    std::uint32_t crc = ogg_crc32(page.first(kCrcAt));
    crc = ogg_crc32(kZero, crc);
    return ogg_crc32(page.subspan(kCrcAt + 4), crc);
}

std::string at_text(std::uint64_t offset) {
    return std::to_string(offset);
}

// The length of the page at `at`, or nothing with `problem` said.
std::optional<std::size_t> page_length(ByteSource& source, std::uint64_t at, std::string& problem) {
    const auto header = view_exactly(source, at, kFixedHeader);
    if (!is_page_header(header)) {
        problem = header.empty() ? "the data file ends inside the page at " + at_text(at)
                                 : "no Ogg page at " + at_text(at) + ", where the stream goes on";
        return std::nullopt;
    }
    const auto segments = static_cast<std::size_t>(header[26]);
    const auto table = view_exactly(source, at + kFixedHeader, segments);
    if (table.size() != segments) {
        problem = "the data file ends inside the page at " + at_text(at);
        return std::nullopt;
    }
    std::size_t body = 0;
    for (const std::byte lacing : table) {
        body += static_cast<std::size_t>(lacing);
    }
    return kFixedHeader + segments + body;
}

}  // namespace

bool ogg_stream_begins(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kFixedHeader);
    return is_page_header(header) &&
           (flags_of(header) & (kBeginsStream | kContinued)) == kBeginsStream;
}

WalkedEnd walk_ogg(ByteSource& source, std::uint64_t start) {
    WalkedEnd end{.length = std::nullopt, .structure = Structure::broken, .problem = {}};
    if (!ogg_stream_begins(source, start)) {
        end.problem = "no Ogg page that begins a stream";
        return end;
    }
    const std::uint64_t serial =
        read_little_endian(view_exactly(source, start, kFixedHeader), 14, 4);
    for (std::uint64_t at = start;;) {
        const std::optional<std::size_t> length = page_length(source, at, end.problem);
        if (!length) {
            return end;
        }
        const auto page = view_exactly(source, at, *length);
        if (page.empty()) {
            end.problem = "the data file ends inside the page at " + at_text(at);
            return end;
        }
        if (page_crc(page) != read_little_endian(page, kCrcAt, 4)) {
            end.problem = "the page at " + at_text(at) + " fails its CRC check";
            return end;
        }
        at += *length;
        if (read_little_endian(page, 14, 4) == serial && (flags_of(page) & kEndsStream) != 0) {
            end.length = at - start;
            end.structure = Structure::checked;
            return end;
        }
    }
}

}  // namespace carving
