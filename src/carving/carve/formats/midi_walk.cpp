// Standard MIDI files: an "MThd" chunk of 6 bytes (format, number of tracks,
// division), then chunks of a four-letter type and a big-endian 32-bit
// length, as many "MTrk" as the header counts; chunks of other types may
// come between and are passed over. Each track ends with the meta event End
// of Track, FF 2F 00.

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/walk_results.h"

namespace carving {
namespace {

constexpr std::uint64_t kHeaderLength = 14;
constexpr std::uint64_t kChunkHeader = 8;

bool is_chunk_type(std::span<const std::byte> type) {
    for (const std::byte b : type) {
        const auto c = static_cast<unsigned char>(b);
        if (c < 0x20 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

class MidiWalker final : public FormatWalker {
  public:
    explicit MidiWalker(ByteSource& source) : source_(source) {}

    WalkedEnd walk(std::uint64_t start) override {
        if (!midi_begins(source_, start)) {
            return no_end("no MIDI header chunk");
        }
        const auto header = view_exactly(source_, start, kHeaderLength);
        std::uint64_t tracks_left = read_big_endian(header, 10, 2);
        std::uint64_t at = start + kHeaderLength;
        while (tracks_left > 0) {
            const auto chunk = view_exactly(source_, at, kChunkHeader);
            if (chunk.empty()) {
                return no_end("the data file ends inside the chunk at " + std::to_string(at));
            }
            if (!is_chunk_type(chunk.first(4))) {
                return no_end("no MIDI chunk at " + std::to_string(at) + ", where " +
                              std::to_string(tracks_left) + " more tracks belong");
            }
            const std::uint64_t end = at + kChunkHeader + read_big_endian(chunk, 4, 4);
            if (end > source_.size()) {
                return broken_end(end - start,
                                  "the data file ends inside the chunk at " + std::to_string(at));
            }
            if (spells(chunk, 0, "MTrk")) {
                --tracks_left;
                if (!ends_track(end - at - kChunkHeader, end)) {
                    return broken_end(end - start, "the track at " + std::to_string(at) +
                                                       " does not end with End of Track");
                }
            }
            at = end;
        }
        return checked_end(at - start);
    }

  private:
    // Whether the track data of `length` bytes before `end` closes with End
    // of Track.
    bool ends_track(std::uint64_t length, std::uint64_t end) {
        constexpr std::string_view kEndOfTrack{"\xFF\x2F\x00", 3};
        if (length < kEndOfTrack.size()) {
            return false;
        }
        const auto last = view_exactly(source_, end - kEndOfTrack.size(), kEndOfTrack.size());
        return !last.empty() && spells(last, 0, kEndOfTrack);
    }

    ByteSource& source_;
};

}  // namespace

bool midi_begins(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kHeaderLength);
    if (header.empty() || !spells(header, 0, "MThd") || read_big_endian(header, 4, 4) != 6) {
        return false;
    }
    const std::uint64_t format = read_big_endian(header, 8, 2);
    const std::uint64_t tracks = read_big_endian(header, 10, 2);
    return tracks > 0 && (format == 1 || format == 2 || (format == 0 && tracks == 1));
}

std::unique_ptr<FormatWalker> midi_walker(ByteSource& source) {
    return std::make_unique<MidiWalker>(source);
}

}  // namespace carving
