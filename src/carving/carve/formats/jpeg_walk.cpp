// JPEG: SOI (FF D8), then markers, each an FF (after any number of FF fill
// bytes) and a code; all but SOI, EOI, TEM and the restart markers carry a
// segment whose big-endian length counts itself. Each scan header (SOS) is
// followed by its entropy-coded data, in which an FF byte is followed by a
// stuffed 00 or is a restart marker; any other marker ends the data. The
// file ends after EOI (FF D9). A thumbnail inside APP1 lies in a segment,
// which is passed by its length, so its EOI is not the file's.

#include <algorithm>
#include <array>
#include <cstring>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"

namespace carving {
namespace {

constexpr unsigned kMarker = 0xFF;
constexpr unsigned kSoi = 0xD8;
constexpr unsigned kEoi = 0xD9;
constexpr unsigned kSos = 0xDA;
constexpr unsigned kDqt = 0xDB;
constexpr unsigned kDht = 0xC4;
constexpr unsigned kDri = 0xDD;
constexpr unsigned kTem = 0x01;
// Entropy-coded data and fill bytes are searched this much at a time at
// first, twice as much each time after, up to the most a view holds: a
// small JPEG in a data file is not read far past its end.
constexpr std::size_t kFirstStep = 4096;
constexpr std::size_t kMostStep = ByteSource::kMostViewed;
// Scans whose ends a walker remembers: a progressive JPEG has about ten.
constexpr std::size_t kRememberedScans = 64;

bool is_restart(unsigned code) {
    return code >= 0xD0 && code <= 0xD7;
}

// SOF0 to SOF15: C0 to CF but DHT (C4), JPG (C8) and DAC (CC).
bool is_frame(unsigned code) {
    return code >= 0xC0 && code <= 0xCF && code != kDht && code != 0xC8 && code != 0xCC;
}

// Markers from C0 on that carry a segment: all but RSTn, SOI and EOI.
bool has_segment(unsigned code) {
    return code >= 0xC0 && code < kMarker && !is_restart(code) && code != kSoi && code != kEoi;
}

std::string hex_code(unsigned code) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    return {kDigits[code >> 4], kDigits[code & 0xF]};
}

std::string at_text(std::uint64_t offset) {
    return std::to_string(offset);
}

// Whether a segment's layout says how long it is.
bool has_layout(unsigned code) {
    return is_frame(code) || code == kSos || code == kDqt || code == kDht || code == kDri;
}

// Whether the contents of a segment whose layout says how long it is agree
// with its length: a frame header (SOFn), a scan header (SOS),
// quantization tables (DQT), Huffman tables (DHT), a restart interval (DRI).
// `body` is the segment after its length field.
bool adds_up(unsigned code, std::span<const std::byte> body) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned>(body[at]); };
    if (is_frame(code)) {
        return body.size() >= 6 && byte(5) >= 1 && body.size() == 6 + 3 * std::size_t{byte(5)};
    }
    if (code == kSos) {
        return !body.empty() && byte(0) >= 1 && byte(0) <= 4 &&
               body.size() == 4 + 2 * std::size_t{byte(0)};
    }
    if (code == kDri) {
        return body.size() == 2;
    }
    std::size_t at = 0;
    while (at < body.size()) {
        if (code == kDqt) {
            // Precision and destination, then 64 values of one byte or two.
            at += 1 + ((byte(at) >> 4) == 0 ? 64 : 128);
        } else {
            // DHT: class and destination, 16 counts of codes by length, the
            // values.
            if (body.size() - at < 17) {
                return false;
            }
            std::size_t values = 0;
            for (std::size_t i = 1; i <= 16; ++i) {
                values += byte(at + i);
            }
            at += 17 + values;
        }
    }
    return at == body.size();
}

// The markers a JPEG may open with after SOI: APPn, a table (DQT, DHT, DAC),
// a frame header, DRI or a comment.
bool may_open(unsigned code) {
    return (code >= 0xE0 && code <= 0xEF) || code == kDqt || code == kDht || code == 0xCC ||
           is_frame(code) || code == kDri || code == 0xFE;
}

// What a walker reads at one offset of a chain: a marker with its segment,
// and for a scan header the entropy-coded data after it too.
struct Unit {
    std::uint64_t next = 0;  // where the next marker (or its fill) begins
    unsigned code = 0;
};

// One pass along a chain of markers, shared by the walks of every JPEG
// whose markers run along it (one hidden in a segment of another and lined
// up with the markers after it): a walk that starts behind the point the pass
// got to ends where the pass saw EOI, or breaks where it broke, without
// reading the chain again. Whether a marker of the pass begins where a walk's
// first marker stands is found by stepping a cursor along the markers, which
// only goes forward, as the starts do; the ends of the latest scans are
// remembered, so the cursor does not search their data again.
class JpegWalker final : public FormatWalker {
  public:
    explicit JpegWalker(ByteSource& source) : source_(source) {}

    WalkedEnd walk(std::uint64_t start) override {
        if (!jpeg_begins(source_, start)) {
            return broken("no JPEG SOI and marker");
        }
        const std::uint64_t first = start + 2;
        if (!on_pass(first)) {
            restart(first);
        }
        if (first == next_) {
            ended_ = false;
            while (!ended_ && problem_.empty()) {
                read_next();
            }
        }
        if (!ended_) {
            return broken(problem_);
        }
        const std::uint64_t length = next_ - start;
        if (!frame_ || *frame_ < first || !scan_ || *scan_ < first) {
            return {.length = length,
                    .structure = Structure::broken,
                    .problem = "it has no frame header or no scan before its EOI at " +
                               at_text(next_ - 2)};
        }
        return {.length = length, .structure = Structure::checked, .problem = {}};
    }

  private:
    static WalkedEnd broken(std::string problem) {
        return {
            .length = std::nullopt, .structure = Structure::broken, .problem = std::move(problem)};
    }

    void restart(std::uint64_t first) {
        passing_ = true;
        cursor_ = next_ = first;
        ended_ = false;
        frame_.reset();
        scan_.reset();
        problem_.clear();
    }

    // Whether a marker the pass read, or the one it reads next, begins at `at`.
    bool on_pass(std::uint64_t at) {
        if (!passing_ || at < cursor_ || at > next_) {
            return false;
        }
        while (cursor_ < at) {
            std::string ignored;
            const std::optional<Unit> unit = read_unit(cursor_, ignored);
            if (!unit) {
                return false;  // the source changed under the pass
            }
            cursor_ = unit->next;
        }
        return cursor_ == at;
    }

    void read_next() {
        const std::uint64_t at = next_;
        const std::optional<Unit> unit = read_unit(at, problem_);
        if (!unit) {
            return;
        }
        if (is_frame(unit->code)) {
            frame_ = at;
        } else if (unit->code == kSos) {
            scan_ = at;
        }
        next_ = unit->next;
        ended_ = unit->code == kEoi;
    }

    // The marker at `at` and what belongs to it, or nothing with `problem`
    // said.
    std::optional<Unit> read_unit(std::uint64_t at, std::string& problem) {
        const std::optional<std::uint64_t> code_at = after_fill(at, problem);
        if (!code_at) {
            return std::nullopt;
        }
        const auto code = static_cast<unsigned>(source_.view(*code_at, 1)[0]);
        if (code == kEoi || code == kTem) {
            return Unit{.next = *code_at + 1, .code = code};
        }
        if (!has_segment(code)) {
            problem =
                "the marker FF " + hex_code(code) + " at " + at_text(at) + " does not belong there";
            return std::nullopt;
        }
        const auto length_field = view_exactly(source_, *code_at + 1, 2);
        const std::uint64_t length = length_field.empty() ? 0 : read_big_endian(length_field, 0, 2);
        if (length_field.empty() || *code_at + 1 + length > source_.size()) {
            problem = "the data file ends inside the segment at " + at_text(at);
            return std::nullopt;
        }
        // Only the segments whose layout says their length are read; the
        // rest (APPn with its thumbnails, comments) are passed.
        if (length < 2 ||
            (has_layout(code) && !adds_up(code, view_exactly(source_, *code_at + 3, length - 2)))) {
            problem = "the segment FF " + hex_code(code) + " at " + at_text(at) +
                      " does not agree with its length";
            return std::nullopt;
        }
        const std::uint64_t after = *code_at + 1 + length;
        if (code != kSos) {
            return Unit{.next = after, .code = code};
        }
        const std::optional<std::uint64_t> data_end = entropy_end(after);
        if (!data_end) {
            problem =
                "the data file ends inside the entropy-coded data after the scan at " + at_text(at);
            return std::nullopt;
        }
        return Unit{.next = *data_end, .code = code};
    }

    // Where the marker code at `at` stands, after the FF and any fill bytes.
    std::optional<std::uint64_t> after_fill(std::uint64_t at, std::string& problem) {
        const auto first = source_.view(at, 2);
        if (first.size() < 2) {
            problem = "the data file ends before the EOI, at " + at_text(at);
            return std::nullopt;
        }
        if (static_cast<unsigned>(first[0]) != kMarker) {
            problem = "no JPEG marker at " + at_text(at);
            return std::nullopt;
        }
        for (std::uint64_t from = at + 1, step = 16;; step = std::min(2 * step, kMostStep)) {
            const auto bytes = source_.view(from, step);
            if (bytes.empty()) {
                problem = "the data file ends before the EOI, at " + at_text(at);
                return std::nullopt;
            }
            const auto code = std::find_if(bytes.begin(), bytes.end(), [](std::byte b) {
                return static_cast<unsigned>(b) != kMarker;
            });
            if (code != bytes.end()) {
                const std::uint64_t code_at =
                    from + static_cast<std::uint64_t>(code - bytes.begin());
                if (*code == std::byte{0}) {
                    problem = "no JPEG marker at " + at_text(at);
                    return std::nullopt;
                }
                return code_at;
            }
            from += bytes.size();
        }
    }

    // Where the entropy-coded data from `from` on ends: at the FF (or the
    // first of its fill bytes) of the marker that is neither a stuffed 00
    // nor a restart marker. Nothing when the source ends first.
    std::optional<std::uint64_t> entropy_end(std::uint64_t from) {
        const auto remembered = std::find_if(scans_.begin(), scans_.end(),
                                             [&](const Scan& scan) { return scan.from == from; });
        if (remembered != scans_.end()) {
            return remembered->end;
        }
        const std::optional<std::uint64_t> end = search_entropy_end(from);
        scans_[next_scan_] = {.from = from, .end = end};
        next_scan_ = (next_scan_ + 1) % scans_.size();
        return end;
    }

    std::optional<std::uint64_t> search_entropy_end(std::uint64_t at) {
        std::optional<std::uint64_t> fill;  // where the run of FF bytes at `at` began
        for (std::size_t step = kFirstStep;; step = std::min(2 * step, kMostStep)) {
            const Extent data = source_.next_data(at);
            if (data.begin > at) {
                // A hole: zeros hold no FF, and end no run of fill bytes.
                fill.reset();
                at = data.begin;
            }
            const auto bytes = source_.view(
                at, static_cast<std::size_t>(std::min<std::uint64_t>(data.end - at, step)));
            if (bytes.empty()) {
                return std::nullopt;
            }
            std::size_t i = 0;
            if (fill) {
                // The bytes before these ended in FF: go on from the byte
                // after it.
                i = skip_fill(bytes, 0);
                if (i == bytes.size()) {
                    at += bytes.size();
                    continue;
                }
                const auto code = static_cast<unsigned>(bytes[i]);
                if (code != 0 && !is_restart(code)) {
                    return fill;
                }
                fill.reset();
                ++i;
            }
            while (i < bytes.size()) {
                const void* found = std::memchr(bytes.data() + i, kMarker, bytes.size() - i);
                if (found == nullptr) {
                    break;
                }
                const auto ff =
                    static_cast<std::size_t>(static_cast<const std::byte*>(found) - bytes.data());
                const std::size_t code_at = skip_fill(bytes, ff + 1);
                if (code_at == bytes.size()) {
                    fill = at + ff;
                    break;
                }
                const auto code = static_cast<unsigned>(bytes[code_at]);
                if (code != 0 && !is_restart(code)) {
                    return at + ff;
                }
                i = code_at + 1;
            }
            at += bytes.size();
        }
    }

    static std::size_t skip_fill(std::span<const std::byte> bytes, std::size_t at) {
        while (at < bytes.size() && static_cast<unsigned>(bytes[at]) == kMarker) {
            ++at;
        }
        return at;
    }

    struct Scan {
        std::uint64_t from = UINT64_MAX;  // none yet
        std::optional<std::uint64_t> end;
    };

    ByteSource& source_;
    bool passing_ = false;
    std::uint64_t cursor_ = 0;  // a marker of the pass, at or before the latest walk's first
    std::uint64_t next_ = 0;    // the marker the pass reads next
    bool ended_ = false;        // the marker before next_ is an EOI
    std::optional<std::uint64_t> frame_;  // the pass's latest frame header
    std::optional<std::uint64_t> scan_;   // and scan header
    std::string problem_;                 // why the pass cannot go on at next_
    std::array<Scan, kRememberedScans> scans_;
    std::size_t next_scan_ = 0;
};

}  // namespace

bool jpeg_begins(ByteSource& source, std::uint64_t start) {
    const auto head = view_exactly(source, start, 6);
    return !head.empty() && static_cast<unsigned>(head[0]) == kMarker &&
           static_cast<unsigned>(head[1]) == kSoi && static_cast<unsigned>(head[2]) == kMarker &&
           may_open(static_cast<unsigned>(head[3])) && read_big_endian(head, 4, 2) >= 2;
}

std::unique_ptr<FormatWalker> jpeg_walker(ByteSource& source) {
    return std::make_unique<JpegWalker>(source);
}

}  // namespace carving
