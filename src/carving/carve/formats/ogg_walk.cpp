// Ogg: a physical stream of pages, each "OggS", version 0, flags, granule
// position, serial number, page number, CRC, a segment table and the body.

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/crc32.h"
#include "carving/carve/formats/format_walks.h"

namespace carving {
namespace {

constexpr std::size_t kFixedHeader = 27;
constexpr std::size_t kSerialAt = 14;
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

bool begins_stream(std::span<const std::byte> header) {
    return is_page_header(header) &&
           (flags_of(header) & (kBeginsStream | kContinued)) == kBeginsStream;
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

// The most streams one group may begin: a group of more is taken as no Ogg
// file, which bounds what a walk keeps and how far it reads before it knows.
constexpr std::size_t kMostStreams = 64;

// A page that checked out.
struct Page {
    std::uint64_t length = 0;
    std::uint32_t serial = 0;
    bool begins = false;  // a stream's first page, as ogg_stream_begins takes it
    bool ends = false;    // its stream's last page
};

// Why a walk stops short of its file's end; `data_ended` when the data file
// ends first (the file is truncated), not something that breaks it.
struct Stop {
    std::string problem;
    bool data_ended = false;
};

// Whether the bytes left at `at` are the start of a page the data file cuts
// short: none at all, or the first bytes of "OggS".
bool cut_short_at(ByteSource& source, std::uint64_t at) {
    const std::uint64_t left = source.size() - std::min(at, source.size());
    if (left >= kFixedHeader) {
        return false;
    }
    const auto bytes =
        view_exactly(source, at, static_cast<std::size_t>(std::min<std::uint64_t>(left, 4)));
    return spells(bytes, 0, std::string_view("OggS").substr(0, bytes.size()));
}

// The page at `at`, its CRC checked, or nothing with `stop` said. Reads its
// header, its segment table and then the rest of it, nothing past it.
std::optional<Page> read_page(ByteSource& source, std::uint64_t at, Stop& stop) {
    const auto ends_inside = [&] {
        stop = {"the data file ends inside the page at " + at_text(at), true};
        return std::nullopt;
    };
    const auto header = view_exactly(source, at, kFixedHeader);
    if (!is_page_header(header)) {
        if (header.empty() && cut_short_at(source, at)) {
            return ends_inside();
        }
        stop = {"no Ogg page at " + at_text(at) + ", where the stream goes on", false};
        return std::nullopt;
    }
    const auto segments = static_cast<std::size_t>(header[26]);
    const auto table = view_exactly(source, at + kFixedHeader, segments);
    if (table.size() != segments) {
        return ends_inside();
    }
    std::size_t body = 0;
    for (const std::byte lacing : table) {
        body += static_cast<std::size_t>(lacing);
    }
    const auto page = view_exactly(source, at, kFixedHeader + segments + body);
    if (page.empty()) {
        return ends_inside();
    }
    if (page_crc(page) != read_little_endian(page, kCrcAt, 4)) {
        stop = {"the page at " + at_text(at) + " fails its CRC check", false};
        return std::nullopt;
    }
    return Page{.length = page.size(),
                .serial = static_cast<std::uint32_t>(read_little_endian(page, kSerialAt, 4)),
                .begins = begins_stream(page),
                .ends = (flags_of(page) & kEndsStream) != 0};
}

// Why a stream cannot begin at `at` in the group whose link began at
// `start`, or nothing when it can.
std::optional<std::string> refused_beginning(const std::vector<std::uint32_t>& open, bool in_group,
                                             const Page& page, std::uint64_t at,
                                             std::uint64_t start) {
    if (!in_group) {
        return "a stream begins at " + at_text(at) + ", after the pages that begin its group";
    }
    if (std::find(open.begin(), open.end(), page.serial) != open.end()) {
        return "a second stream of serial " + std::to_string(page.serial) + " begins at " +
               at_text(at);
    }
    if (open.size() == kMostStreams) {
        return "more than " + std::to_string(kMostStreams) + " streams begin at " + at_text(start);
    }
    return std::nullopt;
}

// The end of one link of a chain: a group of streams, each beginning on one
// of the pages at the link's start, their pages then in any order, through
// the page where the last of them ends. Nothing, with `stop` said, where a
// page breaks the link: one that fails, a stream that begins after the
// group's pages or twice in it, a page of a stream the group did not begin,
// more streams than kMostStreams.
std::optional<std::uint64_t> link_end(ByteSource& source, std::uint64_t start, Stop& stop) {
    std::vector<std::uint32_t> open;  // the serials begun and not yet ended
    bool in_group = true;
    for (std::uint64_t at = start;;) {
        const std::optional<Page> page = read_page(source, at, stop);
        if (!page) {
            return std::nullopt;
        }
        if (page->begins) {
            if (std::optional<std::string> refused =
                    refused_beginning(open, in_group, *page, at, start)) {
                stop = {std::move(*refused), false};
                return std::nullopt;
            }
            open.push_back(page->serial);
        } else {
            in_group = false;
            if (std::find(open.begin(), open.end(), page->serial) == open.end()) {
                stop = {"the page at " + at_text(at) + " belongs to no stream begun at " +
                            at_text(start),
                        false};
                return std::nullopt;
            }
        }
        at += page->length;
        if (page->ends) {
            open.erase(std::find(open.begin(), open.end(), page->serial));
            if (open.empty()) {
                return at;
            }
        }
    }
}

// Walks a physical Ogg stream: link after link of a chain, while a page
// that begins a stream follows right after the last one's end. A link that
// breaks or is truncated ends the chain at the link before it; the first
// link's problem is the walk's. Remembers the latest file it walked, so that
// a page that begins a stream inside it (another stream of its group,
// another link of its chain) is known as part of that file.
class OggWalker final : public FormatWalker {
  public:
    explicit OggWalker(ByteSource& source) : source_(source) {}

    WalkedEnd walk(std::uint64_t start) override {
        if (!ogg_stream_begins(source_, start)) {
            return broken({"no Ogg page that begins a stream", false});
        }
        if (too_many_begin_at(start)) {
            walked_.reset();
            return broken({"more than " + std::to_string(kMostStreams) + " streams begin at " +
                               at_text(start),
                           false});
        }
        std::uint64_t end = start;
        Stop stop;
        while (const std::optional<std::uint64_t> link = link_end(source_, end, stop)) {
            end = *link;
            if (!ogg_stream_begins(source_, end)) {
                break;
            }
        }
        if (end == start) {
            if (stop.data_ended) {
                walked_ = {start, source_.size()};
                return {.length = source_.size() - start,
                        .structure = Structure::truncated,
                        .problem = std::move(stop.problem)};
            }
            walked_.reset();
            return broken(std::move(stop));
        }
        walked_ = {start, end};
        return {.length = end - start, .structure = Structure::checked, .problem = {}};
    }

    std::optional<std::uint64_t> part_of(std::uint64_t start) override {
        if (walked_ && walked_->start < start && start < walked_->end) {
            return walked_->start;
        }
        return std::nullopt;
    }

  private:
    struct Walked {
        std::uint64_t start;
        std::uint64_t end;
    };

    // A first page of a stream, that ends none, read ahead by too_many_begin_at.
    struct Beginning {
        std::uint64_t at;
        std::uint32_t serial;
    };

    // Whether more than kMostStreams streams of distinct serials begin on
    // the pages from `start` on, none of them ending there, which is what a
    // walk from there finds before all else. Pages read ahead for one start
    // serve the next ones, so that the walks of a long run of such pages (a
    // stream each, none ended) read each page once, not once for each start.
    bool too_many_begin_at(std::uint64_t start) {
        while (!ahead_.empty() && ahead_.front().at < start) {
            ahead_.pop_front();
        }
        if (ahead_.empty() || ahead_.front().at != start) {
            ahead_.clear();
            ahead_end_ = start;
        }
        while (ahead_.size() <= kMostStreams) {
            Stop stop;
            const std::optional<Page> page = read_page(source_, ahead_end_, stop);
            if (!page || !page->begins || page->ends) {
                return false;
            }
            ahead_.push_back({ahead_end_, page->serial});
            ahead_end_ += page->length;
        }
        std::array<std::uint32_t, kMostStreams + 1> serials{};
        std::transform(ahead_.begin(), ahead_.begin() + serials.size(), serials.begin(),
                       [](const Beginning& b) { return b.serial; });
        std::sort(serials.begin(), serials.end());
        return std::adjacent_find(serials.begin(), serials.end()) == serials.end();
    }

    static WalkedEnd broken(Stop stop) {
        return {.length = std::nullopt,
                .structure = Structure::broken,
                .problem = std::move(stop.problem)};
    }

    ByteSource& source_;
    std::optional<Walked> walked_;  // the latest file walked that has an end
    std::deque<Beginning> ahead_;   // at most kMostStreams + 1, one after another
    std::uint64_t ahead_end_ = 0;   // the page after the last of them
};

}  // namespace

bool ogg_stream_begins(ByteSource& source, std::uint64_t start) {
    return begins_stream(view_exactly(source, start, kFixedHeader));
}

std::unique_ptr<FormatWalker> ogg_walker(ByteSource& source) {
    return std::make_unique<OggWalker>(source);
}

}  // namespace carving
