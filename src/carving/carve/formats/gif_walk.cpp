// GIF: "GIF87a" or "GIF89a", a logical screen descriptor and its global
// colour table, then blocks: extensions (21, a label, sub-blocks), images
// (2C, a descriptor, a local colour table, the LZW minimum code size,
// sub-blocks), through the trailer (3B). Sub-blocks are a size byte and that
// many bytes, ended by a size of 0.

#include <algorithm>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/separate_walks.h"

namespace carving {
namespace {

constexpr std::size_t kHeader = 13;  // signature, version, screen descriptor
constexpr unsigned kExtension = 0x21;
constexpr unsigned kImage = 0x2C;
constexpr unsigned kTrailer = 0x3B;
constexpr std::size_t kImageDescriptor = 10;
// Sub-blocks are stepped through this much of the source at a time.
constexpr std::size_t kStepView = std::size_t{64} << 10;

// The bytes of the colour table that the packed field of a screen or image
// descriptor announces.
std::uint64_t colour_table_bytes(std::byte packed) {
    const auto bits = static_cast<unsigned>(packed);
    return (bits & 0x80) != 0 ? 3u << ((bits & 7) + 1) : 0;
}

// The first size a known extension's sub-blocks open with: a graphic control
// (F9), plain text (01) and application (FF) extension; none for others.
std::optional<unsigned> first_block_size(unsigned label) {
    switch (label) {
        case 0xF9:
            return 4;
        case 0x01:
            return 12;
        case 0xFF:
            return 11;
        default:
            return std::nullopt;
    }
}

std::optional<unsigned> byte_at(ByteSource& source, std::uint64_t at) {
    const auto byte = source.view(at, 1);
    return byte.empty() ? std::nullopt : std::optional(static_cast<unsigned>(byte[0]));
}

// The offset after the sub-blocks at `at` and their terminator, or nothing
// when the source ends first.
std::optional<std::uint64_t> after_sub_blocks(ByteSource& source, std::uint64_t at) {
    for (;;) {
        const auto bytes = source.view(at, kStepView);
        if (bytes.empty()) {
            return std::nullopt;
        }
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto size = static_cast<std::size_t>(bytes[i]);
            if (size == 0) {
                return at + i + 1;
            }
            i += 1 + size;
        }
        at += i;
    }
}

std::string at_text(std::uint64_t offset) {
    return std::to_string(offset);
}

WalkedEnd broken(std::string problem) {
    return {.length = std::nullopt, .structure = Structure::broken, .problem = std::move(problem)};
}

WalkedEnd walk_gif(ByteSource& source, std::uint64_t start) {
    if (!gif_begins(source, start)) {
        return broken("no GIF header");
    }
    const auto header = view_exactly(source, start, kHeader);
    std::uint64_t at = start + kHeader + colour_table_bytes(header[10]);
    bool image = false;
    const auto ends_inside = [&](std::uint64_t block) {
        return broken("the data file ends inside the block at " + at_text(block));
    };
    for (;;) {
        const std::optional<unsigned> introducer = byte_at(source, at);
        if (!introducer) {
            return broken("the data file ends before the GIF's trailer, at " + at_text(at));
        }
        std::uint64_t blocks_at = 0;
        if (*introducer == kTrailer) {
            const std::uint64_t length = at + 1 - start;
            if (!image) {
                return {.length = length,
                        .structure = Structure::broken,
                        .problem = "it has no image before its trailer at " + at_text(at)};
            }
            return {.length = length, .structure = Structure::checked, .problem = {}};
        }
        if (*introducer == kExtension) {
            const auto label = byte_at(source, at + 1);
            const auto size = byte_at(source, at + 2);
            if (!label || !size) {
                return ends_inside(at);
            }
            const std::optional<unsigned> expected = first_block_size(*label);
            if (expected && *size != *expected) {
                return broken("the extension at " + at_text(at) + " has a block of " +
                              std::to_string(*size) + " bytes where its label wants " +
                              std::to_string(*expected));
            }
            blocks_at = at + 2;
        } else if (*introducer == kImage) {
            const auto descriptor = view_exactly(source, at, kImageDescriptor);
            if (descriptor.empty()) {
                return ends_inside(at);
            }
            const std::uint64_t code_size_at =
                at + kImageDescriptor + colour_table_bytes(descriptor[9]);
            const std::optional<unsigned> code_size = byte_at(source, code_size_at);
            if (!code_size) {
                return ends_inside(at);
            }
            // Codes are at most 12 bits, the first one bit wider than this.
            if (*code_size < 1 || *code_size > 11) {
                return broken("the image at " + at_text(at) + " has an LZW code size of " +
                              std::to_string(*code_size));
            }
            image = true;
            blocks_at = code_size_at + 1;
        } else {
            return broken("no GIF block at " + at_text(at));
        }
        const std::optional<std::uint64_t> after = after_sub_blocks(source, blocks_at);
        if (!after) {
            return ends_inside(at);
        }
        at = *after;
    }
}

}  // namespace

bool gif_begins(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kHeader);
    return !header.empty() && (spells(header, 0, "GIF87a") || spells(header, 0, "GIF89a"));
}

std::unique_ptr<FormatWalker> gif_walker(ByteSource& source) {
    return std::make_unique<SeparateWalks<walk_gif>>(source);
}

}  // namespace carving
