// FLAC: "fLaC", metadata blocks (STREAMINFO first, the last flagged), then
// audio frames. A frame's header begins with the sync code 0xFFF8 or 0xFFF9
// and ends with a CRC-8 of itself; the frame ends with a CRC-16 of all its
// bytes. Nothing gives a frame's length: it ends where the CRC-16 of its
// bytes so far comes out right and the next frame's header follows, or, for
// the last frame, where the stream holds all the samples STREAMINFO counts.

#include <algorithm>
#include <array>
#include <cstring>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/walk_results.h"

namespace carving {
namespace {

constexpr std::uint64_t kStreamInfoLength = 34;
constexpr std::size_t kLongestFrameHeader = 16;
constexpr unsigned kInvalidBlockType = 127;

// CRCs of frames: not reflected, from 0, without a final XOR; a run of bytes
// followed by its CRC-16 has the CRC 0.
template <typename Word, Word kPolynomial>
constexpr std::array<Word, 256> crc_table() {
    constexpr unsigned kShift = 8 * sizeof(Word) - 8;
    std::array<Word, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        auto crc = static_cast<Word>(i << kShift);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<Word>(
                (crc & (Word{1} << (kShift + 7))) != 0 ? (crc << 1) ^ kPolynomial : crc << 1);
        }
        table[i] = crc;
    }
    return table;
}

constexpr auto kCrc8 = crc_table<std::uint8_t, 0x07>();
constexpr auto kCrc16 = crc_table<std::uint16_t, 0x8005>();

std::uint8_t crc8(std::span<const std::byte> bytes) {
    std::uint8_t crc = 0;
    for (const std::byte b : bytes) {
        crc = kCrc8[crc ^ static_cast<std::uint8_t>(b)];
    }
    return crc;
}

std::uint16_t crc16_step(std::uint16_t crc, std::byte b) {
    return static_cast<std::uint16_t>(crc << 8 ^ kCrc16[(crc >> 8) ^ static_cast<unsigned>(b)]);
}

// kCrc16Slices[k][v]: the CRC-16 of byte v followed by k zero bytes, so that
// eight bytes at a time are one XOR of eight lookups.
constexpr std::array<std::array<std::uint16_t, 256>, 8> crc16_slices() {
    std::array<std::array<std::uint16_t, 256>, 8> slices{};
    slices[0] = kCrc16;
    for (std::size_t k = 1; k < slices.size(); ++k) {
        for (unsigned v = 0; v < 256; ++v) {
            const std::uint16_t before = slices[k - 1][v];
            slices[k][v] = static_cast<std::uint16_t>(before << 8 ^ kCrc16[before >> 8]);
        }
    }
    return slices;
}

constexpr auto kCrc16Slices = crc16_slices();

std::uint16_t crc16(std::span<const std::byte> bytes, std::uint16_t crc) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned>(bytes[i + k]); };
        crc = static_cast<std::uint16_t>(
            kCrc16Slices[7][b(0) ^ (crc >> 8u)] ^ kCrc16Slices[6][b(1) ^ (crc & 0xFFu)] ^
            kCrc16Slices[5][b(2)] ^ kCrc16Slices[4][b(3)] ^ kCrc16Slices[3][b(4)] ^
            kCrc16Slices[2][b(5)] ^ kCrc16Slices[1][b(6)] ^ kCrc16Slices[0][b(7)]);
    }
    for (; i < bytes.size(); ++i) {
        crc = crc16_step(crc, bytes[i]);
    }
    return crc;
}

unsigned byte_at(std::span<const std::byte> bytes, std::size_t at) {
    return static_cast<unsigned>(bytes[at]);
}

struct StreamInfo {
    std::uint64_t max_block;
    std::uint64_t max_frame;  // 0: not known
    std::uint64_t sample_rate;
    unsigned channels;
    unsigned bits;
    std::uint64_t total_samples;  // 0: not known
};

std::optional<StreamInfo> stream_info(ByteSource& source, std::uint64_t start) {
    const auto head = view_exactly(source, start, 8 + kStreamInfoLength);
    if (head.empty() || !spells(head, 0, "fLaC") || (byte_at(head, 4) & 0x7F) != 0 ||
        read_big_endian(head, 5, 3) != kStreamInfoLength) {
        return std::nullopt;
    }
    const auto info = head.subspan(8);
    const StreamInfo stream{.max_block = read_big_endian(info, 2, 2),
                            .max_frame = read_big_endian(info, 7, 3),
                            .sample_rate = read_big_endian(info, 10, 3) >> 4,
                            .channels = ((byte_at(info, 12) >> 1) & 7) + 1,
                            .bits = ((byte_at(info, 12) & 1) << 4 | byte_at(info, 13) >> 4) + 1,
                            .total_samples = read_big_endian(info, 13, 5) & 0xFFFFFFFFF};
    const std::uint64_t min_block = read_big_endian(info, 0, 2);
    const std::uint64_t min_frame = read_big_endian(info, 4, 3);
    if (min_block < 16 || stream.max_block < min_block || stream.sample_rate == 0 ||
        stream.sample_rate > 655350 || stream.bits < 4 ||
        (stream.max_frame != 0 && min_frame > stream.max_frame)) {
        return std::nullopt;
    }
    return stream;
}

// What a frame's header says and where the header ends.
struct FrameHeader {
    std::size_t length;
    std::uint64_t block_size;
    bool variable;  // its blocking strategy: it counts samples, not frames
};

// Where the stream is: the frames before, and their samples.
struct FramePlace {
    std::uint64_t index = 0;
    std::uint64_t samples = 0;
    std::optional<bool> variable;  // the blocking strategy of the frames before
};

// The coded frame or sample number at bytes[at], in UTF-8's manner; its
// length is 0 where it is none.
std::pair<std::size_t, std::uint64_t> coded_number(std::span<const std::byte> bytes,
                                                   std::size_t at) {
    const unsigned first = byte_at(bytes, at);
    std::size_t length = 1;
    while (length < 8 && (first & (0x80u >> (length - 1))) != 0) {
        ++length;
    }
    length = length == 1 ? 1 : length - 1;
    if ((length == 1 && (first & 0x80) != 0) || at + length > bytes.size()) {
        return {0, 0};
    }
    std::uint64_t value = length == 1 ? first : first & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned next = byte_at(bytes, at + i);
        if ((next & 0xC0) != 0x80) {
            return {0, 0};
        }
        value = value << 6 | (next & 0x3F);
    }
    return {length, value};
}

std::optional<std::uint64_t> coded_sample_rate(unsigned code, std::span<const std::byte> bytes,
                                               std::size_t& at) {
    constexpr std::array<std::uint64_t, 12> kRates{0,     88200, 176400, 192000, 8000,  16000,
                                                   22050, 24000, 32000,  44100,  48000, 96000};
    if (code < kRates.size()) {
        return kRates[code];
    }
    if (code == 15) {
        return std::nullopt;
    }
    const std::size_t width = code == 12 ? 1 : 2;
    const std::uint64_t value = read_big_endian(bytes, at, width);
    at += width;
    return code == 12 ? value * 1000 : code == 13 ? value : value * 10;
}

// The header of the frame at `at` if it is the one that comes at `place` of
// `stream`.
std::optional<FrameHeader> frame_header(ByteSource& source, std::uint64_t at,
                                        const StreamInfo& stream, const FramePlace& place) {
    const auto bytes = source.view(at, kLongestFrameHeader);
    if (bytes.size() < 6 || byte_at(bytes, 0) != 0xFF || (byte_at(bytes, 1) & 0xFE) != 0xF8) {
        return std::nullopt;
    }
    const bool variable = (byte_at(bytes, 1) & 1) != 0;
    const unsigned block_code = byte_at(bytes, 2) >> 4;
    const unsigned channel_code = byte_at(bytes, 3) >> 4;
    const unsigned size_code = (byte_at(bytes, 3) >> 1) & 7;
    constexpr std::array<unsigned, 8> kBits{0, 8, 12, 0, 16, 20, 24, 32};
    const unsigned channels = channel_code < 8 ? channel_code + 1 : 2;
    if ((place.variable && *place.variable != variable) || block_code == 0 || channel_code > 10 ||
        channels != stream.channels || size_code == 3 || (byte_at(bytes, 3) & 1) != 0 ||
        (size_code != 0 && kBits[size_code] != stream.bits)) {
        return std::nullopt;
    }
    const auto [number_length, number] = coded_number(bytes, 4);
    std::size_t length = 4 + number_length;
    if (number_length == 0 || number != (variable ? place.samples : place.index) ||
        length + 5 > bytes.size()) {
        return std::nullopt;
    }
    std::uint64_t block_size = block_code == 1  ? 192
                               : block_code < 6 ? 576u << (block_code - 2)
                               : block_code < 8 ? 0
                                                : 256u << (block_code - 8);
    if (block_code == 6 || block_code == 7) {
        const std::size_t width = block_code - 5;
        block_size = read_big_endian(bytes, length, width) + 1;
        length += width;
    }
    const std::optional<std::uint64_t> rate =
        coded_sample_rate(byte_at(bytes, 2) & 0xF, bytes, length);
    if (!rate || (*rate != 0 && *rate != stream.sample_rate) || block_size > stream.max_block ||
        crc8(bytes.first(length)) != byte_at(bytes, length)) {
        return std::nullopt;
    }
    return FrameHeader{.length = length + 1, .block_size = block_size, .variable = variable};
}

class FlacWalk {
  public:
    FlacWalk(ByteSource& source, std::uint64_t start, const StreamInfo& stream)
        : source_(source), start_(start), stream_(stream) {}

    WalkedEnd walk() {
        std::uint64_t at = start_ + 4;
        for (bool last = false; !last;) {
            const auto block = view_exactly(source_, at, 4);
            if (block.empty()) {
                return no_end(ends_inside("metadata block", at));
            }
            if ((byte_at(block, 0) & 0x7F) == kInvalidBlockType) {
                return no_end("no metadata block at " + std::to_string(at));
            }
            last = (byte_at(block, 0) & 0x80) != 0;
            at += 4 + read_big_endian(block, 1, 3);
        }
        FramePlace place;
        std::optional<FrameHeader> header = frame_header(source_, at, stream_, place);
        if (!header) {
            return stream_.total_samples == 0
                       ? checked_end(at - start_)
                       : broken_end(at - start_, "no audio frame at " + std::to_string(at));
        }
        for (;;) {
            const FramePlace next{.index = place.index + 1,
                                  .samples = place.samples + header->block_size,
                                  .variable = header->variable};
            const std::uint64_t earliest = at + header->length + 2;
            Scan scan{.at = at, .crc = 0, .bound = at + longest_frame(*header)};
            if (stream_.total_samples != 0 && next.samples >= stream_.total_samples) {
                // The last frame: no header follows to tell its end.
                return next_crc_zero(scan, earliest) ? checked_end(scan.at - start_)
                                                     : broken_end(at - start_, problem(scan, at));
            }
            const std::optional<FrameHeader> following = next_frame(scan, earliest, next);
            if (!following) {
                // Without a count of samples, the frame none follows is the last.
                Scan last{.at = at, .crc = 0, .bound = scan.bound};
                if (stream_.total_samples == 0 && next_crc_zero(last, earliest)) {
                    return checked_end(last.at - start_);
                }
                return broken_end(at - start_, problem(scan, at));
            }
            at = scan.at;
            header = following;
            place = next;
        }
    }

  private:
    // A run of CRC-16 over the bytes from a frame's start to `at`.
    struct Scan {
        std::uint64_t at;
        std::uint16_t crc;
        std::uint64_t bound;  // the frame cannot end past this
    };

    // Goes on to the next place at or after `earliest` where the CRC of the
    // frame's bytes so far is 0: where the frame can end. False where the
    // frame's bound or the source's end comes first.
    bool next_crc_zero(Scan& scan, std::uint64_t earliest) {
        // The next header may begin at the bound itself.
        while (scan.at <= scan.bound) {
            const auto part =
                source_.view(scan.at, static_cast<std::size_t>(std::min<std::uint64_t>(
                                          scan.bound + 1 - scan.at, ByteSource::kMostViewed)));
            if (part.empty()) {
                return false;
            }
            for (std::size_t i = 0; i < part.size(); ++i) {
                scan.crc = crc16_step(scan.crc, part[i]);
                if (scan.crc == 0 && scan.at + i + 1 >= earliest) {
                    scan.at += i + 1;
                    return true;
                }
            }
            scan.at += part.size();
        }
        return false;
    }

    // Goes on to the place at or after `earliest` where the frame ends: its
    // CRC so far is 0 and the header of the frame at `next` begins there,
    // which it gives. Nothing where the frame's bound or the source's end
    // comes first. Only where a 0xFF byte stands can a header begin.
    std::optional<FrameHeader> next_frame(Scan& scan, std::uint64_t earliest,
                                          const FramePlace& next) {
        // The next header may begin at the bound itself.
        while (scan.at <= scan.bound) {
            const auto part =
                source_.view(scan.at, static_cast<std::size_t>(std::min<std::uint64_t>(
                                          scan.bound + 1 - scan.at, ByteSource::kMostViewed)));
            if (part.empty()) {
                return std::nullopt;
            }
            const std::size_t from = static_cast<std::size_t>(
                std::min<std::uint64_t>(part.size(), earliest - std::min(earliest, scan.at)));
            const void* sync = std::memchr(part.data() + from, 0xFF, part.size() - from);
            const std::size_t length =
                sync == nullptr
                    ? part.size()
                    : static_cast<std::size_t>(static_cast<const std::byte*>(sync) - part.data());
            scan.crc = crc16(part.first(length), scan.crc);
            scan.at += length;
            if (sync == nullptr) {
                continue;
            }
            if (scan.crc == 0) {
                if (std::optional<FrameHeader> header =
                        frame_header(source_, scan.at, stream_, next)) {
                    return header;
                }
            }
            scan.crc = crc16_step(scan.crc, std::byte{0xFF});  // a byte of this frame
            ++scan.at;
        }
        return std::nullopt;
    }

    std::string problem(const Scan& scan, std::uint64_t frame) const {
        return scan.at >= source_.size()
                   ? ends_inside("frame", frame)
                   : "the frame at " + std::to_string(frame) + " does not check out";
    }

    // The most bytes a frame of `header` can take: STREAMINFO's largest
    // frame where it gives one, or every sample stored verbatim.
    std::uint64_t longest_frame(const FrameHeader& header) const {
        if (stream_.max_frame != 0) {
            return stream_.max_frame;
        }
        return header.length + 2 +
               (header.block_size * stream_.channels * (stream_.bits + 1) + 64 * stream_.channels +
                7) /
                   8;
    }

    static std::string ends_inside(std::string_view what, std::uint64_t at) {
        return "the data file ends inside the " + std::string(what) + " at " + std::to_string(at);
    }

    ByteSource& source_;
    std::uint64_t start_;
    StreamInfo stream_;
};

class FlacWalker final : public FormatWalker {
  public:
    explicit FlacWalker(ByteSource& source) : source_(source) {}

    WalkedEnd walk(std::uint64_t start) override {
        const std::optional<StreamInfo> stream = stream_info(source_, start);
        if (!stream) {
            return no_end("no FLAC signature and STREAMINFO block");
        }
        return FlacWalk(source_, start, *stream).walk();
    }

  private:
    ByteSource& source_;
};

}  // namespace

bool flac_begins(ByteSource& source, std::uint64_t start) {
    return stream_info(source, start).has_value();
}

std::unique_ptr<FormatWalker> flac_walker(ByteSource& source) {
    return std::make_unique<FlacWalker>(source);
}

}  // namespace carving
