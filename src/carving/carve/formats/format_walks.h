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
