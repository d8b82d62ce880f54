#include "carving/carve/kind_positions.h"

#include <algorithm>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "carving/files/byte_source.h"
#include "carving/files/error.h"
#include "carving/search/file_blocks.h"
#include "carving/search/heading_set_scan.h"
#include "carving/search/stretched_search.h"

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

// The length of the longest heading, at least 1: the scan of a block, or
// of a stretch, sees as many bytes less one past its end.
std::size_t longest_heading(const std::vector<HeadingPattern>& headings) {
    std::size_t longest = 1;
    for (const HeadingPattern& heading : headings) {
        longest = std::max(longest, heading.size());
    }
    return longest;
}

// What the scan of every stretch shares, and only reads.
struct KindScan {
    KindScan(const std::vector<CarveKind>& kinds_, const KindSearch& search_, std::uint64_t end_)
        : kinds(kinds_),
          table(heading_table(kinds_)),
          set(table.headings),
          overlap(longest_heading(table.headings) - 1),
          search(search_),
          end(end_) {}

    const std::vector<CarveKind>& kinds;
    HeadingTable table;
    HeadingSet set;
    std::size_t overlap;
    const KindSearch& search;
    std::uint64_t end;
};

// Puts the kept positions of the hits of the kinds' headings that begin in a
// stretch into `out`, in ascending order of the heading's offset: in the
// bytes read by the one-pass scan, in a hole at each of its offsets for the
// headings that take zeros. Consecutive blocks share `overlap` bytes, as
// many as the longest heading has less one; a block takes the hits that
// start before the bytes it shares with the next, the last block of a walk
// all (it shares none, also where a read after it fails), and none that start past the stretch, so
// that each hit comes once and in order, whatever the headings' lengths. The begins checks read the
// file through a source of the stretch's own.
class HeadingBlocks final : public BlockScanner {
  public:
    HeadingBlocks(const KindScan& scan, const FileDescriptor& file, std::uint64_t stretch_end,
                  HitOutput<KindPosition>& out)
        : scan_(scan),
          file_(file),
          source_(file_),
          stretch_end_(stretch_end),
          out_(out),
          hits_room_(std::max<std::size_t>(4096, scan.table.headings.size())),
          hits_(std::make_unique_for_overwrite<HeadingHit[]>(hits_room_)) {}

    SearchFlow scan(const FileBlock& block) override {
        source_.hold(block);
        const std::uint64_t block_end = block.offset + block.size;
        const std::uint64_t starts_end =
            std::min(block.last ? block_end : block_end - scan_.overlap, stretch_end_);
        const bool go_on =
            block.is_zeros() ? scan_zeros(block, starts_end) : scan_bytes(block, starts_end);
        const bool on = go_on && out_.scanned_to(std::min(block_end, stretch_end_));
        return on ? SearchFlow::go_on : SearchFlow::stop;
    }

  private:
    bool scan_bytes(const FileBlock& block, std::uint64_t starts_end) {
        HeadingSetScanner scanner(block.bytes, scan_.set);
        const std::span<HeadingHit> hits(hits_.get(), hits_room_);
        while (const std::size_t found = scanner.next(hits)) {
            for (const HeadingHit& hit : hits.first(found)) {
                const std::uint64_t offset = block.offset + hit.offset;
                if (offset >= starts_end) {
                    return true;  // the next block's, or the next stretch's
                }
                if (!take(offset, hit.heading)) {
                    return false;
                }
            }
        }
        return true;
    }

    // The headings that take zeros stand at each offset of a hole that
    // leaves them wholly inside it: at one offset in the order of headings.
    bool scan_zeros(const FileBlock& block, std::uint64_t starts_end) {
        std::vector<std::pair<std::uint32_t, std::uint64_t>> ends;
        std::uint64_t last_end = block.offset;
        for (std::uint32_t h = 0; h < scan_.table.headings.size(); ++h) {
            const HeadingOffsets hits = heading_offsets_in_zeros(block, scan_.table.headings[h]);
            if (hits.end > hits.first) {
                ends.emplace_back(h, std::min(hits.end, starts_end));
                last_end = std::max(last_end, ends.back().second);
            }
        }
        for (std::uint64_t at = block.offset; at < last_end; ++at) {
            for (const auto& [heading, end] : ends) {
                if (at < end && !take(at, heading)) {
                    return false;
                }
            }
        }
        return true;
    }

    bool take(std::uint64_t offset, std::uint32_t heading) {
        for (const std::size_t k : scan_.table.kinds_of[heading]) {
            const auto position =
                kept_position(scan_.kinds[k], offset, scan_.search, scan_.end, source_);
            if (position && !out_.add({*position, offset, k})) {
                return false;
            }
        }
        return true;
    }

    const KindScan& scan_;
    FileSource file_;
    BlockFirstSource source_;
    std::uint64_t stretch_end_;
    HitOutput<KindPosition>& out_;
    // Not cleared: a stretch of a file with few hits then touches few of
    // its pages, where a stretch made and cleared them all.
    std::size_t hits_room_;
    std::unique_ptr<HeadingHit[]> hits_;
};

// The stretch of the file whose headings can give a position in
// [search.from, end): a correction moves a heading's offset to its position.
struct ScannedBytes {
    std::uint64_t from;
    std::uint64_t to;
};

ScannedBytes scanned_bytes(const KindScan& scan, std::uint64_t size) {
    const Corrections range = corrections_of(scan.kinds);
    const auto most = static_cast<std::uint64_t>(range.most);
    const auto least = static_cast<std::uint64_t>(-range.least);
    const std::uint64_t from = scan.search.from;
    // A heading's last byte lies up to the longest heading's length less one
    // past its offset.
    return {from - std::min(from, most), std::min(size, scan.end + least + scan.overlap)};
}

}  // namespace

std::uint64_t search_end(const KindSearch& search, std::uint64_t size) noexcept {
    return search.to ? std::min(*search.to, size) : size;
}

void scan_kind_positions(const FileDescriptor& file, const std::vector<CarveKind>& kinds,
                         const KindSearch& search, KindPositionSink& sink,
                         const ScanProgress& progress, const SearchThreads& threads) {
    const std::uint64_t size = file.size();
    const std::uint64_t end = search_end(search, size);
    if (search.from >= end) {
        sink.scan_ended(true);
        return;
    }
    const KindScan scan(kinds, search, end);
    const ScannedBytes scanned = scanned_bytes(scan, size);
    PositionOrder order(kinds, sink);
    const StretchScanners<KindPosition> scanners = [&](Extent stretch,
                                                       HitOutput<KindPosition>& out) {
        return std::make_unique<HeadingBlocks>(scan, file, stretch.end, out);
    };
    const auto hand_on = [&](const HitBatch<KindPosition>& batch) {
        for (const KindPosition& at : batch.hits) {
            order.found_all_before(at.heading);
            order.add(at);
        }
        if (progress) {
            progress(batch.reached);
        }
        return true;
    };
    try {
        search_blocks<KindPosition>(file, scanned.from, scanned.to, scan.overlap, threads, scanners,
                                    hand_on);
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
