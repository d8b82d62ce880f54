#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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
    // The most bytes a file may hold (--max-size): a walk that searches
    // forward for its end looks no further than that from its start.
    virtual void limit_to(std::uint64_t most) { (void)most; }
};

// What a walk says when it found something wrong: where the file ends if it
// could tell (nothing if not), and why the structure does not check out.
inline WalkedEnd broken_walk(std::string problem,
                             std::optional<std::uint64_t> length = std::nullopt) {
    return {.length = length, .structure = Structure::broken, .problem = std::move(problem)};
}

inline WalkedEnd checked_walk(std::uint64_t length) {
    return {.length = length, .structure = Structure::checked, .problem = {}};
}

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
// A ZIP archive from its first local entry: the local entries (sizes from
// the local header, its ZIP64 extra field, or the data descriptor after the
// data), the central directory, the ZIP64 end records where there are any,
// and the end-of-central-directory record with its comment. It ends there
// only when that record's central directory offset points back to the start.
std::unique_ptr<FormatWalker> zip_walker(ByteSource& source);
// A 7z archive: its start header's CRC checked, it ends 32 bytes + the next
// header's offset and size on; the next header's CRC is checked.
std::unique_ptr<FormatWalker> seven_zip_walker(ByteSource& source);
// A gzip file: member after member, each deflate stream inflated to its
// end, each member's CRC-32 and size checked.
std::unique_ptr<FormatWalker> gzip_walker(ByteSource& source);
// A PDF file through its last "%%EOF" after a "startxref", before another
// PDF begins and within the size limit.
std::unique_ptr<FormatWalker> pdf_walker(ByteSource& source);
// An SQLite database: the page size times the page count of its header.
std::unique_ptr<FormatWalker> sqlite_walker(ByteSource& source);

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
// MPEG audio (MP3): an ID3v2 tag if one stands at the start, the chain of
// frames of one version, layer and sample rate, each header giving its
// length; then an APEv2 tag with its header and an ID3v1 tag where they
// follow whole.
std::unique_ptr<FormatWalker> mpeg_audio_walker(ByteSource& source);
// FLAC: the metadata blocks through the last, then the frames, each ending
// where its CRC-16 holds and the next frame's header (sync, CRC-8, the next
// number) follows; the last frame is the one that reaches STREAMINFO's count
// of samples, or where that count is 0, the last one followed by no frame.
std::unique_ptr<FormatWalker> flac_walker(ByteSource& source);
// A Standard MIDI File: the 14-byte header chunk, then chunks through as many
// MTrk chunks as the header counts, each ending with End of Track.
std::unique_ptr<FormatWalker> midi_walker(ByteSource& source);
// MP4 and QuickTime: the top-level boxes from the ftyp box on, while each is
// of a type that stands at the top level; one of them must be moov.
std::unique_ptr<FormatWalker> mp4_walker(ByteSource& source);
// Matroska and WebM: the EBML header, then the Segment by its size, its
// top-level children checked to fill it; a Segment of unknown size runs
// through its top-level children (a Cluster of unknown size through its own)
// to the first element that is none of them.
std::unique_ptr<FormatWalker> ebml_walker(ByteSource& source);

// Whether a file of that kind can begin at `start`: a RIFF, RIFX, RF64 or BW64
// header; a FORM header; an Ogg page that begins a stream; the whole PNG
// signature.
bool riff_begins(ByteSource& source, std::uint64_t start);
bool form_begins(ByteSource& source, std::uint64_t start);
bool ogg_stream_begins(ByteSource& source, std::uint64_t start);
bool png_begins(ByteSource& source, std::uint64_t start);
// A ZIP local file header of a known version and method; the 7z signature,
// a major version 0 and a start header whose CRC checks out; a gzip header
// of method 8 and no reserved flags; "%PDF-" and a version "d.d"; an SQLite
// header of a valid page size and the payload fractions 64, 32 and 32.
bool zip_begins(ByteSource& source, std::uint64_t start);
bool seven_zip_begins(ByteSource& source, std::uint64_t start);
bool gzip_begins(ByteSource& source, std::uint64_t start);
bool pdf_begins(ByteSource& source, std::uint64_t start);
bool sqlite_begins(ByteSource& source, std::uint64_t start);
// An ID3v2 tag header, or an MPEG audio frame header followed by another of
// its stream at its length and not preceded by one that ends here.
bool mpeg_audio_begins(ByteSource& source, std::uint64_t start);
// "fLaC" and a STREAMINFO block of sane values.
bool flac_begins(ByteSource& source, std::uint64_t start);
// "MThd" of length 6, format 0 (one track), 1 or 2.
bool midi_begins(ByteSource& source, std::uint64_t start);
// An ftyp box at the start of an MP4, M4A, 3GP or QuickTime brand.
bool mp4_begins(ByteSource& source, std::uint64_t start);
// An EBML header whose DocType is matroska or webm.
bool ebml_begins(ByteSource& source, std::uint64_t start);

}  // namespace carving
