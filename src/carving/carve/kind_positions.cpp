#include "carving/carve/kind_positions.h"

#include <algorithm>
#include <array>
#include <queue>

#include "carving/files/byte_source.h"
#include "carving/files/error.h"
#include "carving/search/file_blocks.h"
#include "carving/search/heading_set_scan.h"

namespace carving {
namespace {

// The distinct headings of all kinds, and for each the kinds it marks.
struct HeadingTable {
    std::vector<HeadingPattern> headings;
    std::vector<std::vector<std::size_t>> kinds_of;
};

HeadingTable heading_table(const std::vector<CarveKind>& kinds) {
    HeadingTable table;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        for (const HeadingPattern& heading : kinds[k].headings) {
            const auto known = std::find(table.headings.begin(), table.headings.end(), heading);
            const auto index = static_cast<std::size_t>(known - table.headings.begin());
            if (known == table.headings.end()) {
                table.headings.push_back(heading);
                table.kinds_of.emplace_back();
            }
            table.kinds_of[index].push_back(k);
        }
    }
    return table;
}

// The bytes of the longest heading of all kinds, at least 1.
std::size_t longest_heading(const std::vector<CarveKind>& kinds) {
    std::size_t longest = 1;
    for (const CarveKind& kind : kinds) {
        for (const HeadingPattern& heading : kind.headings) {
            longest = std::max(longest, heading.size());
        }
    }
    return longest;
}

// The least and the greatest correction of the kinds, and 0.
struct Corrections {
    std::int64_t least = 0;
    std::int64_t most = 0;
};

Corrections corrections_of(const std::vector<CarveKind>& kinds) {
    Corrections range;
    for (const CarveKind& kind : kinds) {
        range.least = std::min(range.least, kind.correction);
        range.most = std::max(range.most, kind.correction);
    }
    return range;
}

// offset + correction, or nothing where that lies before the file's start.
std::optional<std::uint64_t> corrected(std::uint64_t offset, std::int64_t correction) {
    const auto magnitude = static_cast<std::uint64_t>(correction < 0 ? -correction : correction);
    if (correction < 0 && offset < magnitude) {
        return std::nullopt;
    }
    return correction < 0 ? offset - magnitude : offset + magnitude;
}

// Puts the positions of hits found in ascending order of offset into
// ascending order of position (kinds with different corrections can swap
// places), and hands each on as soon as no later hit can come before it.
class PositionOrder {
  public:
    PositionOrder(const std::vector<CarveKind>& kinds, KindPositionSink& sink)
        : kinds_(kinds), least_correction_(corrections_of(kinds).least), sink_(sink) {}

    void add(const KindPosition& at) { waiting_.push(at); }

    // No hit is left to come at an offset below `offset`.
    void found_all_before(std::uint64_t offset) {
        const std::optional<std::uint64_t> bound = corrected(offset, least_correction_);
        while (bound && !waiting_.empty() && waiting_.top().position < *bound) {
            hand_on();
        }
    }

    // The scan is over; `complete` as KindPositionSink::scan_ended says.
    void finish(bool complete) {
        while (!waiting_.empty()) {
            hand_on();
        }
        sink_.scan_ended(complete);
    }

    // Whether what the sink threw is what ends the scan.
    bool sink_failed() const noexcept { return sink_failed_; }

  private:
    struct Later {
        bool operator()(const KindPosition& a, const KindPosition& b) const noexcept {
            return a.position != b.position ? a.position > b.position : a.kind > b.kind;
        }
    };

    // Of two kinds with the same extension at one position only the first
    // gives a piece: both would be cut to the same file.
    void hand_on() {
        const KindPosition at = waiting_.top();
        waiting_.pop();
        if (at.position != last_position_ || handed_.empty()) {
            handed_.clear();
            last_position_ = at.position;
        }
        const std::string& extension = kinds_[at.kind].extension;
        const bool same_file = std::any_of(handed_.begin(), handed_.end(), [&](std::size_t k) {
            return kinds_[k].extension == extension;
        });
        if (!same_file) {
            handed_.push_back(at.kind);
            try {
                sink_.take(at);
            } catch (...) {
                sink_failed_ = true;
                throw;
            }
        }
    }

    const std::vector<CarveKind>& kinds_;
    std::int64_t least_correction_;
    KindPositionSink& sink_;
    std::priority_queue<KindPosition, std::vector<KindPosition>, Later> waiting_;
    std::uint64_t last_position_ = 0;
    std::vector<std::size_t> handed_;  // the kinds handed on at last_position_
    bool sink_failed_ = false;
};

// The bytes a begins check reads, from the block the scan holds where they
// lie in it, which spares a read of the file for each of many hits; from the
// file where they do not (a header just before the block).
class BlockFirstSource final : public ByteSource {
  public:
    explicit BlockFirstSource(ByteSource& file) noexcept : file_(file) {}

    void hold(const FileBlock& block) noexcept { block_ = block; }

    std::uint64_t size() const override { return file_.size(); }
    std::span<const std::byte> view(std::uint64_t offset, std::size_t length) override {
        const std::span<const std::byte> held = block_.bytes;
        if (offset >= block_.offset && offset - block_.offset <= held.size() &&
            length <= held.size() - (offset - block_.offset)) {
            return held.subspan(static_cast<std::size_t>(offset - block_.offset), length);
        }
        return file_.view(offset, length);
    }
    Extent next_data(std::uint64_t offset) override { return file_.next_data(offset); }

  private:
    ByteSource& file_;
    FileBlock block_;
};

// The position of a hit of `kind`, when it is kept.
std::optional<std::uint64_t> kept_position(const CarveKind& kind, std::uint64_t offset,
                                           const KindSearch& search, std::uint64_t end,
                                           ByteSource& source) {
    const std::optional<std::uint64_t> position = corrected(offset, kind.correction);
    if (!position || *position < search.from || *position >= end || *position % search.align != 0) {
        return std::nullopt;
    }
    const auto* format = std::get_if<FormatEnd>(&kind.end);
    if (format != nullptr && !format->format->begins(source, *position)) {
        return std::nullopt;
    }
    return position;
}

// The stretch of the file whose headings can give a position in
// [search.from, end): a correction moves a heading's offset to its position.
struct ScannedBytes {
    std::uint64_t from;
    std::uint64_t to;
};

ScannedBytes scanned_bytes(const std::vector<CarveKind>& kinds, const KindSearch& search,
                           std::uint64_t end, std::uint64_t size) {
    const Corrections range = corrections_of(kinds);
    const auto most = static_cast<std::uint64_t>(range.most);
    const auto least = static_cast<std::uint64_t>(-range.least);
    // A heading's last byte lies up to the longest heading's length less one
    // past its offset.
    return {search.from - std::min(search.from, most),
            std::min(size, end + least + longest_heading(kinds) - 1)};
}

// Hands every hit of the kinds' headings in each block of the file, in
// ascending order of offset, to the order of positions: in the bytes read by
// the one-pass scan, in a hole at each of its offsets for the headings that
// take zeros. Consecutive blocks share overlap() bytes, as many as the
// longest heading has less one; a block takes the hits that start before the
// bytes it shares with the next, the last block all, so that each hit comes
// once and in order, whatever the headings' lengths.
class HeadingBlocks final : public BlockScanner {
  public:
    HeadingBlocks(const std::vector<CarveKind>& kinds, const KindSearch& search, std::uint64_t end,
                  ScannedBytes scanned, ByteSource& file, PositionOrder& order,
                  const ScanProgress& progress)
        : kinds_(kinds),
          table_(heading_table(kinds)),
          set_(table_.headings),
          search_(search),
          end_(end),
          scanned_(scanned),
          overlap_(longest_heading(kinds) - 1),
          source_(file),
          order_(order),
          progress_(progress),
          hits_(std::max<std::size_t>(4096, table_.headings.size())) {}

    std::size_t overlap() const noexcept { return overlap_; }

    SearchFlow scan(const FileBlock& block) override {
        source_.hold(block);
        const std::uint64_t block_end = block.offset + block.size;
        const std::uint64_t starts_end =
            block_end == scanned_.to ? block_end : block_end - overlap_;
        if (block.is_zeros()) {
            scan_zeros(block, starts_end);
        } else {
            scan_bytes(block, starts_end);
        }
        if (progress_) {
            progress_(block_end);
        }
        return SearchFlow::go_on;
    }

  private:
    void scan_bytes(const FileBlock& block, std::uint64_t starts_end) {
        HeadingSetScanner scanner(block.bytes, set_);
        while (const std::size_t found = scanner.next(hits_)) {
            for (const HeadingHit& hit : std::span(hits_).first(found)) {
                if (block.offset + hit.offset >= starts_end) {
                    return;
                }
                take(block.offset + hit.offset, hit.heading);
            }
        }
    }

    void take(std::uint64_t offset, std::uint32_t heading) {
        order_.found_all_before(offset);
        for (const std::size_t k : table_.kinds_of[heading]) {
            if (const auto position = kept_position(kinds_[k], offset, search_, end_, source_)) {
                order_.add({*position, offset, k});
            }
        }
    }

    // The headings that take zeros stand at each offset of a hole that
    // leaves them wholly inside it: at one offset in the order of headings.
    void scan_zeros(const FileBlock& block, std::uint64_t starts_end) {
        std::vector<std::pair<std::uint32_t, std::uint64_t>> ends;
        std::uint64_t last_end = block.offset;
        for (std::uint32_t h = 0; h < table_.headings.size(); ++h) {
            const HeadingOffsets hits = heading_offsets_in_zeros(block, table_.headings[h]);
            if (hits.end > hits.first) {
                ends.emplace_back(h, std::min(hits.end, starts_end));
                last_end = std::max(last_end, ends.back().second);
            }
        }
        for (std::uint64_t at = block.offset; at < last_end; ++at) {
            for (const auto& [heading, end] : ends) {
                if (at < end) {
                    take(at, heading);
                }
            }
        }
    }

    const std::vector<CarveKind>& kinds_;
    HeadingTable table_;
    HeadingSet set_;
    const KindSearch& search_;
    std::uint64_t end_;
    ScannedBytes scanned_;
    std::size_t overlap_;
    BlockFirstSource source_;
    PositionOrder& order_;
    const ScanProgress& progress_;
    std::vector<HeadingHit> hits_;
};

}  // namespace

std::uint64_t search_end(const KindSearch& search, std::uint64_t size) noexcept {
    return search.to ? std::min(*search.to, size) : size;
}

void scan_kind_positions(const FileDescriptor& file, const std::vector<CarveKind>& kinds,
                         const KindSearch& search, KindPositionSink& sink,
                         const ScanProgress& progress) {
    FileSource source(file);
    const std::uint64_t end = search_end(search, source.size());
    if (search.from >= end) {
        sink.scan_ended(true);
        return;
    }
    PositionOrder order(kinds, sink);
    const ScannedBytes scanned = scanned_bytes(kinds, search, end, source.size());
    HeadingBlocks blocks(kinds, search, end, scanned, source, order, progress);
    try {
        walk_file_blocks(file, scanned.from, scanned.to, blocks.overlap(), blocks);
    } catch (const Error&) {
        // Every hit before the bytes that failed was found: those positions
        // are kept, and go on before the failure is reported.
        if (!order.sink_failed()) {
            order.finish(false);
        }
        throw;
    }
    order.finish(true);
}

}  // namespace carving
