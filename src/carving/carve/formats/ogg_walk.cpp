// Ogg: a physical stream of pages, each "OggS", version 0, flags, granule
// position, serial number, page number, CRC, a segment table and the body.

#include <array>
#include <deque>
#include <unordered_map>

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

// A page that checked out.
struct Page {
    std::uint64_t length = 0;
    std::uint32_t serial = 0;
    bool begins = false;  // a stream's first page, as ogg_stream_begins takes it
    bool ends = false;    // its stream's last page
};

// The page at `at`, its CRC checked, or nothing with `problem` said. Reads
// its header, its segment table and then the rest of it, nothing past it.
std::optional<Page> read_page(ByteSource& source, std::uint64_t at, std::string& problem) {
    const auto ends_inside = [&] {
        problem = "the data file ends inside the page at " + at_text(at);
        return std::nullopt;
    };
    const auto header = view_exactly(source, at, kFixedHeader);
    if (!is_page_header(header)) {
        if (header.empty()) {
            return ends_inside();
        }
        problem = "no Ogg page at " + at_text(at) + ", where the stream goes on";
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
        problem = "the page at " + at_text(at) + " fails its CRC check";
        return std::nullopt;
    }
    return Page{.length = page.size(),
                .serial = static_cast<std::uint32_t>(read_little_endian(page, kSerialAt, 4)),
                .begins = begins_stream(page),
                .ends = (flags_of(page) & kEndsStream) != 0};
}

// One pass along a chain of pages, shared by the walks of every stream that
// begins on it: a walk goes on from where the pass got to, and a stream that
// began behind that point ends where the pass saw its serial's last page.
// It remembers the streams begun at or after the latest start, and one end
// for each serial still open: no page is read twice, and no page is kept.
class OggWalker final : public FormatWalker {
  public:
    explicit OggWalker(ByteSource& source) : source_(source) {}

    WalkedEnd walk(std::uint64_t start) override {
        if (!ogg_stream_begins(source_, start)) {
            return broken("no Ogg page that begins a stream");
        }
        const Begun* begun = begun_at(start);
        if (begun == nullptr) {
            if (!passing_ || start != next_) {
                restart(start);
            }
            if (problem_.empty()) {
                read_next();
            }
            begun = begun_at(start);
        }
        while (begun != nullptr && !begun->ending->end && problem_.empty()) {
            read_next();
        }
        if (begun == nullptr || !begun->ending->end) {
            return broken(problem_);
        }
        return {
            .length = *begun->ending->end - start, .structure = Structure::checked, .problem = {}};
    }

  private:
    // Where the streams of one serial end that began since its last end.
    struct Ending {
        std::optional<std::uint64_t> end;
    };
    struct Begun {
        std::uint64_t at;
        std::shared_ptr<Ending> ending;
    };

    static WalkedEnd broken(std::string problem) {
        return {
            .length = std::nullopt, .structure = Structure::broken, .problem = std::move(problem)};
    }

    void restart(std::uint64_t start) {
        passing_ = true;
        next_ = start;
        problem_.clear();
        begun_.clear();
        open_.clear();
    }

    // The stream the pass saw begin at `start`, forgetting those before it.
    const Begun* begun_at(std::uint64_t start) {
        while (!begun_.empty() && begun_.front().at < start) {
            begun_.pop_front();
        }
        return !begun_.empty() && begun_.front().at == start ? &begun_.front() : nullptr;
    }

    void read_next() {
        const std::optional<Page> page = read_page(source_, next_, problem_);
        if (!page) {
            return;
        }
        if (page->begins) {
            std::shared_ptr<Ending>& ending = open_[page->serial];
            if (!ending) {
                ending = std::make_shared<Ending>();
            }
            begun_.push_back({next_, ending});
        }
        next_ += page->length;
        if (page->ends) {
            if (const auto open = open_.find(page->serial); open != open_.end()) {
                open->second->end = next_;
                open_.erase(open);
            }
        }
    }

    ByteSource& source_;
    bool passing_ = false;
    std::uint64_t next_ = 0;  // the page the pass reads next
    std::string problem_;     // why the pass cannot go on at next_
    // Streams begun on the pass, in order; references stay valid as it grows.
    std::deque<Begun> begun_;
    std::unordered_map<std::uint32_t, std::shared_ptr<Ending>> open_;
};

}  // namespace

bool ogg_stream_begins(ByteSource& source, std::uint64_t start) {
    return begins_stream(view_exactly(source, start, kFixedHeader));
}

std::unique_ptr<FormatWalker> ogg_walker(ByteSource& source) {
    return std::make_unique<OggWalker>(source);
}

}  // namespace carving
