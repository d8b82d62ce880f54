#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "carving/files/byte_source.h"

namespace carving {

// Whether a piece's own structure was checked as it was walked.
enum class Structure {
    checked,    // every chunk or page was where it belongs (and its CRC held)
    broken,     // the walk found something wrong; `problem` says what
    truncated,  // all there checked out, but the data file ends before the file does
    unchecked,  // the rule looks at no structure (a kind of one's own)
};

// Where a walk of a file's structure says the file that starts at a given
// offset ends.
struct WalkedEnd {
    // The file's length from its start; nothing when the walk found no end.
    // It may reach past the source's end: the header said so, the data file
    // is truncated. A truncated walk that cannot tell the file's length
    // gives what the source holds from its start.
    std::optional<std::uint64_t> length;
    Structure structure = Structure::unchecked;
    // Why there is no length, or what broke; empty when nothing did.
    std::string problem;
};

// The walks of one format over one source, sharing between them what they
// read: a walk that starts on the chain of chunks or pages the latest walk
// went along takes that chain's findings instead of stepping it again, so that
// walks asked for in ascending order of start, of files nested along one
// chain as deep as they come, take time linear in the source's size. A walk
// that starts off that chain starts a chain of its own in its place. Memory is
// bounded for RIFF and FORM (the marks of one chain, at most 1 MiB), PNG and
// Ogg (the streams of one group, at most 64). Starts may come in any order;
// each answer is the one a fresh walker gives for that start alone. The
// source must outlive the walker.
class FormatWalker {
  public:
    virtual ~FormatWalker() = default;
    virtual WalkedEnd walk(std::uint64_t start) = 0;
    // The start of the file the latest walk found, when `start` lies inside
    // it as one of its own parts, which then is no file of its own: a later
    // stream or link of an Ogg file. Nothing for most formats, whose files
    // may hold files of their kind that stand on their own.
    virtual std::optional<std::uint64_t> part_of(std::uint64_t /*start*/) { return std::nullopt; }
};

// A walk reads only the bytes it needs, and passes holes (ByteSource::
// next_data) without reading them. A read that fails throws its ReadError.

// The RIFF family at a start: "RIFF" (little-endian sizes), "RIFX"
// (big-endian), "RF64" and "BW64" (sizes of 0xFFFFFFFF stand for the 64-bit
// sizes of the ds64 chunk that must come first). The length is 8 + the size
// in the header. The chunk list is walked from offset 12, each chunk padded to
// an even length; the file's pad byte is added only where that walk ends one
// byte past the header's size, on the chunk pad the header left out, and that
// byte is 0. A chunk whose id is four zero bytes breaks the list: no FourCC
// is made of them, and a hole or zeroed space reads so.
std::unique_ptr<FormatWalker> riff_walker(ByteSource& source);
// "FORM" + big-endian size + 8 (AIFF, AIFC and other IFF files), the chunk
// list walked and padded as in RIFF.
std::unique_ptr<FormatWalker> form_walker(ByteSource& source);
// The physical Ogg stream whose first page (beginning of stream) stands at
// the start: the group of streams whose first pages come one after another
// there, their pages in any order, through the page where the last of them
// ends; and while a page that begins a stream follows right there, the next
// group of the chain too, as players read it. Each page's CRC is checked.
// A page that begins a stream inside the file walked last is part_of it,
// even one in the body of a page: an Ogg file stored inside a page of
// another is not told apart from the other's own streams.
std::unique_ptr<FormatWalker> ogg_walker(ByteSource& source);
// A PNG file: the 8-byte signature, then chunk by chunk, each CRC checked,
// through IEND's CRC.
std::unique_ptr<FormatWalker> png_walker(ByteSource& source);

// A JPEG file: SOI, the marker segments, each passed by its length (an EXIF
// thumbnail in APP1 with them), the entropy-coded data after each scan header
// (stuffed FF 00, restart markers, fill bytes), through EOI. The lengths of
// frame and scan headers and of DQT, DHT and DRI segments are checked against
// what they hold; a JPEG without a frame header and a scan is broken.
// Walks share a pass along one chain of markers, as PNG walks do.
std::unique_ptr<FormatWalker> jpeg_walker(ByteSource& source);
// Whether SOI, an FF and a marker a JPEG opens with (APPn, DQT, DHT, DAC,
// SOFn, DRI, COM) with a length of at least 2 stand at `start`.
bool jpeg_begins(ByteSource& source, std::uint64_t start);

// A GIF file: the header, the logical screen descriptor and its colour
// table, then extensions and images with their sub-blocks through the
// trailer; one without an image is broken.
std::unique_ptr<FormatWalker> gif_walker(ByteSource& source);
// Whether "GIF87a" or "GIF89a" and a whole screen descriptor stand there.
bool gif_begins(ByteSource& source, std::uint64_t start);

// A BMP file: its size field, checked against the end of the pixel data
// (plain rows padded to four bytes, or the image size of compressed pixels)
// or of a v5 header's colour profile. A size field of 0 takes that end; one
// that disagrees otherwise is broken.
std::unique_ptr<FormatWalker> bmp_walker(ByteSource& source);
// Whether "BM", reserved words of 0 and a known DIB header size (12, 40, 52,
// 56, 64, 108, 124) stand there.
bool bmp_begins(ByteSource& source, std::uint64_t start);

// A TIFF file: through the farthest byte that any IFD (the chain of next
// IFDs, SubIFDs, EXIF, GPS and interoperability IFDs), strip, tile, old-style
// JPEG stream or out-of-line tag value reaches. IFDs that overlap (a loop of
// offsets among them) break it, as a TIFF without strips, tiles or an
// old-style JPEG stream (an EXIF block's thumbnail) does.
std::unique_ptr<FormatWalker> tiff_walker(ByteSource& source);
// Whether "II*\0" or "MM\0*" and a first IFD offset stand there.
bool tiff_begins(ByteSource& source, std::uint64_t start);

// Whether a file of that kind can begin at `start`: a RIFF, RIFX, RF64 or BW64
// header; a FORM header; an Ogg page that begins a stream; the whole PNG
// signature.
bool riff_begins(ByteSource& source, std::uint64_t start);
bool form_begins(ByteSource& source, std::uint64_t start);
bool ogg_stream_begins(ByteSource& source, std::uint64_t start);
bool png_begins(ByteSource& source, std::uint64_t start);

}  // namespace carving
