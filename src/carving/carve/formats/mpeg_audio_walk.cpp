// MP3 and the other MPEG audio files: an optional ID3v2 tag, a chain of
// frames, each a 4-byte header that gives its length, then an optional APEv2
// tag and an optional 128-byte ID3v1 tag.

#include <algorithm>
#include <array>
#include <vector>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/walk_results.h"

namespace carving {
namespace {

constexpr std::uint64_t kId3v2Header = 10;
constexpr std::uint64_t kId3v1Length = 128;
constexpr std::uint64_t kApeHeader = 32;

unsigned byte_at(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<unsigned>(bytes[at]);
}

// What a frame header says: its length, and the bits every frame of its
// stream shares (version, layer, protection, sample rate).
struct MpegFrame {
    std::uint64_t length;
    unsigned stream_bits;
};

// The frame whose header is bytes[0, 4), or nothing where those bytes are no
// frame header: a free-format bit rate or reserved values.
std::optional<MpegFrame> mpeg_frame(std::span<const std::byte> header) {
    // Kilobits per second by bit rate index 1-14: MPEG-1 layers I, II, III,
    // MPEG-2 and 2.5 layer I, layers II and III.
    constexpr std::array<std::array<std::uint16_t, 14>, 5> kBitRates{{
        {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
        {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    }};
    constexpr std::array<std::uint32_t, 3> kMpeg1Rates{44100, 48000, 32000};
    const unsigned b1 = byte_at(header, 1);
    const unsigned b2 = byte_at(header, 2);
    const unsigned version = (b1 >> 3) & 3;  // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
    const unsigned layer = 4 - ((b1 >> 1) & 3);
    const unsigned bit_rate_index = b2 >> 4;
    const unsigned rate_index = (b2 >> 2) & 3;
    if (byte_at(header, 0) != 0xFF || (b1 & 0xE0) != 0xE0 || version == 1 || layer == 4 ||
        bit_rate_index == 0 || bit_rate_index == 15 || rate_index == 3 ||
        (byte_at(header, 3) & 3) == 2) {
        return std::nullopt;
    }
    const bool mpeg1 = version == 3;
    const std::uint64_t bit_rate =
        1000u * kBitRates[mpeg1 ? layer - 1 : std::min(layer, 2u) + 2][bit_rate_index - 1];
    const std::uint64_t rate = kMpeg1Rates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const std::uint64_t padding = (b2 >> 1) & 1;
    const std::uint64_t length = layer == 1             ? (12 * bit_rate / rate + padding) * 4
                                 : layer == 3 && !mpeg1 ? 72 * bit_rate / rate + padding
                                                        : 144 * bit_rate / rate + padding;
    return MpegFrame{.length = length, .stream_bits = (b1 & 0xFF) << 8 | (b2 & 0x0C)};
}

std::optional<MpegFrame> frame_at(ByteSource& source, std::uint64_t at) {
    const auto header = view_exactly(source, at, 4);
    return header.empty() ? std::nullopt : mpeg_frame(header);
}

// The length of the ID3v2 tag at `at`, or nothing where none stands there.
std::optional<std::uint64_t> id3v2_length(ByteSource& source, std::uint64_t at) {
    const auto header = view_exactly(source, at, kId3v2Header);
    if (header.empty() || !spells(header, 0, "ID3")) {
        return std::nullopt;
    }
    const unsigned version = byte_at(header, 3);
    const unsigned flags = byte_at(header, 5);
    // The flags each version defines: v2.2 two, v2.3 three, v2.4 four (the
    // last of them a footer, a copy of the header after the tag).
    const unsigned unknown_flags = version == 2 ? 0x3F : version == 3 ? 0x1F : 0x0F;
    if (version < 2 || version > 4 || byte_at(header, 4) == 0xFF || (flags & unknown_flags) != 0) {
        return std::nullopt;
    }
    std::uint64_t size = 0;
    for (std::size_t i = 6; i < kId3v2Header; ++i) {
        if ((byte_at(header, i) & 0x80) != 0) {
            return std::nullopt;
        }
        size = size << 7 | byte_at(header, i);
    }
    return kId3v2Header + size + ((flags & 0x10) != 0 ? kId3v2Header : 0);
}

// The length of the tags after the last frame at `at`: an APEv2 tag with
// its header, then an ID3v1 tag, each where it stands whole.
std::uint64_t trailing_tags(ByteSource& source, std::uint64_t at) {
    const std::uint64_t first = at;
    const auto ape = view_exactly(source, at, kApeHeader);
    if (!ape.empty() && spells(ape, 0, "APETAGEX") && (byte_at(ape, 23) & 0x20) != 0) {
        const std::uint64_t end = at + kApeHeader + read_little_endian(ape, 12, 4);
        const auto footer = end >= at + 2 * kApeHeader ? view_exactly(source, end - kApeHeader, 8)
                                                       : std::span<const std::byte>{};
        if (!footer.empty() && spells(footer, 0, "APETAGEX")) {
            at = end;
        }
    }
    const auto id3v1 = view_exactly(source, at, 3);
    if (!id3v1.empty() && spells(id3v1, 0, "TAG") && source.size() - at >= kId3v1Length) {
        at += kId3v1Length;
    }
    return at - first;
}

// Whether a frame of the stream of `frame` ends at `at`: the one before it
// in a chain, where `at` would be no file's start.
bool follows_a_frame(ByteSource& source, std::uint64_t at, const MpegFrame& frame) {
    // MPEG-2 layer III at 8 kbit/s and 24 kHz; MPEG-2.5 layer II at 160 kbit/s
    // and 8 kHz, padded.
    constexpr std::size_t kShortestFrame = 24;
    constexpr std::size_t kLongestFrame = 2881;
    const auto most = static_cast<std::size_t>(std::min<std::uint64_t>(at, kLongestFrame));
    const auto before = source.view(at - most, most);
    if (before.size() != most) {
        return false;
    }
    for (std::size_t length = kShortestFrame; length <= most; ++length) {
        const auto header = before.subspan(most - length, 4);
        if (byte_at(header, 0) != 0xFF) {
            continue;
        }
        const std::optional<MpegFrame> previous = mpeg_frame(header);
        if (previous && previous->length == length && previous->stream_bits == frame.stream_bits) {
            return true;
        }
    }
    return false;
}

// Whether an ID3v2 tag ends at `at`, one that starts within the most bytes
// a view holds before it: `at` is the first frame of the file the tag
// begins.
bool follows_an_id3v2_tag(ByteSource& source, std::uint64_t at) {
    const auto most =
        static_cast<std::size_t>(std::min<std::uint64_t>(at, ByteSource::kMostViewed));
    // Where "ID3" stands, all found before any is read again (which ends the view).
    std::vector<std::uint64_t> tags;
    const auto before = source.view(at - most, most);
    for (std::size_t i = 0; i + kId3v2Header <= before.size(); ++i) {
        if (before[i] == std::byte{'I'} && spells(before, i, "ID3")) {
            tags.push_back(at - most + i);
        }
    }
    return std::any_of(tags.begin(), tags.end(), [&](std::uint64_t tag) {
        return tag + id3v2_length(source, tag).value_or(0) == at;
    });
}

class MpegAudioWalker final : public FormatWalker {
  public:
    explicit MpegAudioWalker(ByteSource& source) : source_(source) {}

    WalkedEnd walk(std::uint64_t start) override {
        const std::uint64_t first = start + id3v2_length(source_, start).value_or(0);
        const std::optional<MpegFrame> frame = frame_at(source_, first);
        if (!frame) {
            return no_end(first == start ? "no ID3v2 tag or MPEG audio frame"
                                         : "no MPEG audio frame after the ID3v2 tag, at " +
                                               std::to_string(first));
        }
        std::uint64_t at = first;
        for (std::optional<MpegFrame> next = frame; next && next->stream_bits == frame->stream_bits;
             next = frame_at(source_, at)) {
            at += next->length;
        }
        if (at > source_.size()) {
            return broken_end(at - start, "the data file ends inside its last frame");
        }
        return checked_end(at + trailing_tags(source_, at) - start);
    }

  private:
    ByteSource& source_;
};

}  // namespace

bool mpeg_audio_begins(ByteSource& source, std::uint64_t start) {
    if (id3v2_length(source, start)) {
        return true;
    }
    const std::optional<MpegFrame> frame = frame_at(source, start);
    if (!frame) {
        return false;
    }
    const std::optional<MpegFrame> next = frame_at(source, start + frame->length);
    return next && next->stream_bits == frame->stream_bits &&
           !follows_a_frame(source, start, *frame) && !follows_an_id3v2_tag(source, start);
}

std::unique_ptr<FormatWalker> mpeg_audio_walker(ByteSource& source) {
    return std::make_unique<MpegAudioWalker>(source);
}

}  // namespace carving
