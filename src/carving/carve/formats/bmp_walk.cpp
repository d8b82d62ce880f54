// BMP: "BM", the file's size, two reserved words of 0 and the offset of the
// pixel data (a 14-byte file header), then a DIB header that begins with its
// own size: 12 (OS/2 1.x core), 40 (Windows 3 info), 52 and 56 (with colour
// masks), 64 (OS/2 2.x), 108 (v4) or 124 (v5). All numbers are
// little-endian.

#include <algorithm>
#include <cstdlib>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/separate_walks.h"

namespace carving {
namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kCoreHeader = 12;
constexpr std::size_t kOs2Header = 64;
constexpr std::size_t kV5Header = 124;
constexpr std::size_t kLongestHeaders = kFileHeader + kV5Header;
// Compressions of an info header whose pixels are laid out in plain rows.
constexpr std::uint64_t kRgb = 0;
constexpr std::uint64_t kBitFields = 3;
constexpr std::uint64_t kAlphaBitFields = 6;
// Pixel data of more bytes than this is no real image.
constexpr std::uint64_t kMostPixelBytes = std::uint64_t{1} << 40;

bool is_dib_header_size(std::uint64_t size) {
    for (const std::uint64_t known : {12, 40, 52, 56, 64, 108, 124}) {
        if (size == known) {
            return true;
        }
    }
    return false;
}

// Whether the pixels are laid out in plain rows, not compressed.
bool in_plain_rows(std::span<const std::byte> dib) {
    const std::uint64_t size = read_little_endian(dib, 0, 4);
    if (size == kCoreHeader) {
        return true;
    }
    const std::uint64_t compression = read_little_endian(dib, 16, 4);
    // OS/2 2.x uses 3 for its own Huffman coding, not for bit fields.
    return compression == kRgb || (compression == kBitFields && size != kOs2Header) ||
           compression == kAlphaBitFields;
}

// The bytes that pixels in plain rows take, each row padded to four bytes,
// or nothing when the header's numbers make no image.
std::optional<std::uint64_t> plain_pixel_bytes(std::span<const std::byte> dib) {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t bits = 0;
    if (read_little_endian(dib, 0, 4) == kCoreHeader) {
        width = read_little_endian(dib, 4, 2);
        height = read_little_endian(dib, 6, 2);
        bits = read_little_endian(dib, 10, 2);
    } else {
        const auto signed_width = static_cast<std::int32_t>(read_little_endian(dib, 4, 4));
        const auto signed_height = static_cast<std::int32_t>(read_little_endian(dib, 8, 4));
        width = signed_width > 0 ? static_cast<std::uint64_t>(signed_width) : 0;
        // A negative height is an image stored top row first.
        height = static_cast<std::uint64_t>(std::abs(std::int64_t{signed_height}));
        bits = read_little_endian(dib, 14, 2);
    }
    if (width == 0 || height == 0 || bits == 0 || bits > 64) {
        return std::nullopt;
    }
    const std::uint64_t row = (width * bits + 31) / 32 * 4;
    if (row > kMostPixelBytes / height) {
        return std::nullopt;
    }
    return row * height;
}

// The end of a colour profile (embedded, or the name of a linked one) that a
// v5 header says lies after it, from the header's start; 0 where there is
// none. The tags 'MBED' and 'LINK' are little-endian numbers, so their bytes
// read backwards.
std::uint64_t profile_end(std::span<const std::byte> dib) {
    if (read_little_endian(dib, 0, 4) != kV5Header ||
        !(spells(dib, 56, "DEBM") || spells(dib, 56, "KNIL"))) {
        return 0;
    }
    return read_little_endian(dib, 112, 4) + read_little_endian(dib, 116, 4);
}

WalkedEnd broken(std::string problem) {
    return {.length = std::nullopt, .structure = Structure::broken, .problem = std::move(problem)};
}

// A BMP of `length` bytes whose headers check out: the data file may end
// inside its pixels, which then are all it holds.
WalkedEnd checked_within(ByteSource& source, std::uint64_t start, std::uint64_t length) {
    const std::uint64_t held = source.size() - std::min(source.size(), start);
    if (length <= held) {
        return {.length = length, .structure = Structure::checked, .problem = {}};
    }
    return {.length = held,
            .structure = Structure::truncated,
            .problem = "the data file ends " + std::to_string(length - held) +
                       " bytes before its pixel data does"};
}

WalkedEnd walk_bmp(ByteSource& source, std::uint64_t start) {
    if (!bmp_begins(source, start)) {
        return broken("no BMP header");
    }
    const auto headers = source.view(start, kLongestHeaders);
    const std::uint64_t dib_size = read_little_endian(headers, kFileHeader, 4);
    if (headers.size() < kFileHeader + dib_size) {
        return broken("the data file ends inside the BMP's headers");
    }
    const auto dib = headers.subspan(kFileHeader, static_cast<std::size_t>(dib_size));
    const std::uint64_t size = read_little_endian(headers, 2, 4);
    const std::uint64_t pixels_at = read_little_endian(headers, 10, 4);
    if (pixels_at < kFileHeader + dib_size) {
        return broken("its pixel data at " + std::to_string(pixels_at) +
                      " begins inside its headers");
    }
    std::uint64_t pixels = 0;
    if (in_plain_rows(dib)) {
        const std::optional<std::uint64_t> rows = plain_pixel_bytes(dib);
        if (!rows) {
            return broken("its header's width, height and bits per pixel make no image");
        }
        pixels = *rows;
    } else {
        pixels = read_little_endian(dib, 20, 4);
        if (pixels == 0) {
            // Compressed pixels of no stated size: only the size field tells.
            if (size < pixels_at) {
                return broken("its size field says " + std::to_string(size) +
                              " bytes, and its pixel data begins at " + std::to_string(pixels_at));
            }
            return checked_within(source, start, size);
        }
    }
    const std::uint64_t end = std::max(pixels_at + pixels, kFileHeader + profile_end(dib));
    // Writers that leave the size field 0 are common: the pixels say it.
    if (size == end || size == 0) {
        return checked_within(source, start, end);
    }
    return {.length = size,
            .structure = Structure::broken,
            .problem = "its size field says " + std::to_string(size) +
                       " bytes, its pixel data ends at " + std::to_string(end)};
}

}  // namespace

bool bmp_begins(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kFileHeader + 4);
    return !header.empty() && spells(header, 0, "BM") && read_little_endian(header, 6, 4) == 0 &&
           is_dib_header_size(read_little_endian(header, kFileHeader, 4));
}

std::unique_ptr<FormatWalker> bmp_walker(ByteSource& source) {
    return std::make_unique<SeparateWalks<walk_bmp>>(source);
}

}  // namespace carving
