/*
 * Finds where pieces of the given kinds start, in one scan of the data file. The headings of all
 * kinds are merged into one distinct list mapped back to their kinds; HeadingBlocks scans each
 * block for that list and hands every hit to a callback, which turns it into a position per kind
 * through the correction, range, alignment and the format's begins check. The positions are then
 * sorted and equal pieces merged.
 */
#include "carving/carve/carve_positions.h"

#include <algorithm>
#include <array>

#include "carving/carve/formats/format_walks.h"
#include "carving/files/byte_source.h"
#include "carving/files/error.h"
#include "carving/search/file_blocks.h"
#include "carving/search/heading_set_scan.h"

namespace carving {
namespace {

// The distinct headings of all kinds, and for each the kinds it marks.
struct HeadingTable {
    std::vector<Signature> headings;
    std::vector<std::vector<std::size_t>> kinds_of;
};

HeadingTable heading_table(const std::vector<CarveKind>& kinds) {
    HeadingTable table;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        for (const Signature& heading : kinds[k].headings) {
            const auto known = std::find(table.headings.begin(), table.headings.end(), heading);
            // Taken before any push_back, so a new heading's index is the list's old size: kinds 0
            // {RIFF} and 1 {RIFF, OggS} give headings [RIFF, OggS] and kinds_of [[0, 1], [1]].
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

// The position of a hit of `kind`, when it is kept.
std::optional<std::uint64_t> kept_position(const CarveKind& kind, std::uint64_t offset,
                                           const KindSearch& search, std::uint64_t end,
                                           ByteSource& source) {
    const auto correction = static_cast<std::uint64_t>(kind.correction);
    // A negative correction wraps as unsigned and adding it wraps back, so this subtracts its
    // size, and -correction is that size: with -8, offset 4 is dropped and offset 20 gives 12.
    if (kind.correction < 0 && offset < -correction) {
        return std::nullopt;  // before the file's start
    }
    const std::uint64_t position = offset + correction;
    if (position < search.from || position >= end || position % search.align != 0) {
        return std::nullopt;
    }
    const auto* format = std::get_if<FormatEnd>(&kind.end);
    // Only built-in kinds check that their format can begin here.
    if (format != nullptr && !format->format->begins(source, position)) {
        return std::nullopt;
    }
    return position;
}

bool is_zeros(const Signature& heading) noexcept {
    return std::all_of(heading.begin(), heading.end(),
                       [](std::byte b) { return b == std::byte{0}; });
}

// Hands every hit of the headings in each block of the file to `take_`: in
// the bytes read, by the one-pass scan; in a hole, at each of its offsets for a
// heading of four zero bytes.
template <typename Take>
class HeadingBlocks final : public BlockScanner {
  public:
    HeadingBlocks(const std::vector<Signature>& headings, const Take& take,
                  const ScanProgress& progress)
        : headings_(headings), take_(take), progress_(progress) {}

    SearchFlow scan(const FileBlock& block) override {
        if (block.is_zeros()) {
            scan_zeros(block);
        } else {
            HeadingSetScanner scanner(block.bytes, headings_);
            // next fills hits_ and returns how many it filled, so one block may take several
            // rounds.
            while (const std::size_t found = scanner.next(hits_)) {
                for (const HeadingHit& hit : std::span(hits_).first(found)) {
                    take_(block.offset + hit.offset, hit.heading);
                }
            }
        }
        if (progress_) {
            progress_(block.offset + block.size);
        }
        return SearchFlow::go_on;
    }

  private:
    void scan_zeros(const FileBlock& block) {
        // A hole holds only zeros, so only an all-zero heading can match, at every offset where
        // four bytes fit: offset 100, size 6 gives 100, 101 and 102.
        for (std::uint32_t h = 0; h < headings_.size(); ++h) {
            if (is_zeros(headings_[h]) && block.size >= 4) {
                for (std::uint64_t at = block.offset; at + 4 <= block.offset + block.size; ++at) {
                    take_(at, h);
                }
            }
        }
    }

    const std::vector<Signature>& headings_;
    const Take& take_;
    const ScanProgress& progress_;
    std::array<HeadingHit, 4096> hits_;
};

// How far the walk must read: past the last offset whose heading a
// correction can bring before the range's end.
std::uint64_t scanned_end(const std::vector<CarveKind>& kinds, std::uint64_t end,
                          std::uint64_t size) {
    std::int64_t least = 0;
    for (const CarveKind& kind : kinds) {
        least = std::min(least, kind.correction);
    }
    // Position o + correction must lie before end, so with correction -8 and end 1000 the last
    // useful offset is 1007, whose four bytes run to 1011.
    return std::min<std::uint64_t>(size, end - static_cast<std::uint64_t>(least) + 3);
}

}  // namespace

std::uint64_t search_end(const KindSearch& search, std::uint64_t size) noexcept {
    return search.to ? std::min(*search.to, size) : size;
}

std::vector<KindPosition> find_kind_positions(const FileDescriptor& file,
                                              const std::vector<CarveKind>& kinds,
                                              const KindSearch& search,
                                              const ScanProgress& progress) {
    FileSource source(file);
    const std::uint64_t end = search_end(search, source.size());
    std::vector<KindPosition> found;
    if (source.size() == 0 || search.from >= end) {
        return found;
    }
    const HeadingTable table = heading_table(kinds);
    const auto take = [&](std::uint64_t offset, std::uint32_t heading) {
        for (const std::size_t k : table.kinds_of[heading]) {
            if (const auto position = kept_position(kinds[k], offset, search, end, source)) {
                // A kind listing one heading twice pushes two equal entries in a row here; the
                // merge below drops the second.
                found.push_back({*position, offset, k});
            }
        }
    };
    HeadingBlocks blocks(table.headings, take, progress);
    walk_file_blocks(file, scanned_end(kinds, end, source.size()), 3, blocks);
    // Stable, so entries at one position keep the order in which they were found.
    std::stable_sort(found.begin(), found.end(), [](const KindPosition& a, const KindPosition& b) {
        return a.position < b.position;
    });
    const auto same_piece = [&kinds](const KindPosition& a, const KindPosition& b) {
        return a.position == b.position && kinds[a.kind].extension == kinds[b.kind].extension;
    };
    // std::unique drops each entry that same_piece matches with the entry kept just before it.
    found.erase(std::unique(found.begin(), found.end(), same_piece), found.end());
    return found;
}

}  // namespace carving
