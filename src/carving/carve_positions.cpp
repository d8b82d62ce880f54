/*
 * Finds the offsets in a file where any of the given carve kinds may begin. find_kind_positions
 * maps the file, narrows the mapping to the bytes whose headings can land in the search range, and
 * scans them in 64 MiB slices with one HeadingSetScanner over the distinct headings of all kinds.
 * Each hit is tried for every kind that shares its heading; kept_position shifts it by the kind's
 * correction and filters it by range, alignment and, for a built-in kind with a format end, that
 * format's own start check. Scans run through run_guarding_mapping, whose failure becomes an Error
 * saying the file changed.
 */
#include "carving/carve_positions.h"

#include <algorithm>
#include <array>

#include "carving/byte_source.h"
#include "carving/error.h"
#include "carving/format_walks.h"
#include "carving/heading_set_scan.h"
#include "carving/mapped_file.h"
#include "carving/mapping_fault_guard.h"

namespace carving {
namespace {

// The distinct headings of all kinds, and for each the kinds it marks.
struct HeadingTable {
    std::vector<Signature> headings;
    std::vector<std::vector<std::size_t>> kinds_of;
};

// Headings are matched by linear search, so a heading shared by several kinds gets one entry.
// Example: kind 0 with {A, B} and kind 1 with {B} give headings [A, B] and kinds_of [[0], [0, 1]];
// kind indices in each list ascend.
HeadingTable heading_table(const std::vector<CarveKind>& kinds) {
    HeadingTable table;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        for (const Signature& heading : kinds[k].headings) {
            const auto known = std::find(table.headings.begin(), table.headings.end(), heading);
            // For a new heading this index is the old size, which is exactly where the push_back
            // below puts it.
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

// The return after the switch covers a value outside the listed cases.
bool begins_file(FormatEnd format, ByteSource& source, std::uint64_t start) {
    switch (format) {
        case FormatEnd::riff:
            return riff_begins(source, start);
        case FormatEnd::form:
            return form_begins(source, start);
        case FormatEnd::ogg:
            return ogg_stream_begins(source, start);
        case FormatEnd::png:
            return png_begins(source, start);
    }
    return false;
}

// The position of a hit of `kind`, when it is kept.
std::optional<std::uint64_t> kept_position(const CarveKind& kind, std::uint64_t offset,
                                           const KindSearch& search, std::uint64_t end,
                                           ByteSource& source) {
    // A negative correction wraps in unsigned arithmetic, so -correction is its size and the
    // addition below subtracts it. Example: correction -8 turns offset 100 into 92, and drops
    // offset 5.
    const auto correction = static_cast<std::uint64_t>(kind.correction);
    if (kind.correction < 0 && offset < -correction) {
        return std::nullopt;  // before the file's start
    }
    const std::uint64_t position = offset + correction;
    // Kept positions lie in [from, end) and are multiples of the search's alignment.
    if (position < search.from || position >= end || position % search.align != 0) {
        return std::nullopt;
    }
    const auto* format = std::get_if<FormatEnd>(&kind.end);
    if (kind.built_in && format != nullptr && !begins_file(*format, source, position)) {
        return std::nullopt;
    }
    return position;
}

// Carries the scanner, the hit buffer and the count back out through the void pointer that
// run_guarding_mapping passes to run_scan.
struct ScanCall {
    HeadingSetScanner* scanner;
    std::span<HeadingHit> hits;
    std::size_t count;
};

void run_scan(void* context) noexcept {
    auto& call = *static_cast<ScanCall*>(context);
    call.count = call.scanner->next(call.hits);
}

// The bytes whose headings can give a kept position: from the lowest offset
// a correction maps into the range to the highest, within the file.
std::span<const std::byte> scanned_bytes(std::span<const std::byte> all,
                                         const std::vector<CarveKind>& kinds,
                                         const KindSearch& search, std::uint64_t end) {
    // Both start at 0, so the range always covers a zero correction. Example: corrections -4 and
    // 16, from 100, end 1000 give first 84 and last 1007, capped at the file's size; unsigned wrap
    // makes end - least equal end + 4. The +3 matches the 3 bytes each slice reaches into the
    // next.
    std::int64_t least = 0;
    std::int64_t most = 0;
    for (const CarveKind& kind : kinds) {
        least = std::min(least, kind.correction);
        most = std::max(most, kind.correction);
    }
    const std::uint64_t first = search.from > static_cast<std::uint64_t>(most)
                                    ? search.from - static_cast<std::uint64_t>(most)
                                    : 0;
    const std::uint64_t last =
        std::min<std::uint64_t>(all.size(), end - static_cast<std::uint64_t>(least) + 3);
    return first < last ? all.subspan(first, last - first) : std::span<const std::byte>();
}

// Hands each hit of the scanner to `take`, guarding the scan of the mapping.
template <typename Take>
void collect_hits(HeadingSetScanner& scanner, const MappedFile& mapping, const FileDescriptor& file,
                  const Take& take) {
    // Hits come in batches of up to 4096; a count of 0 ends the scan.
    std::array<HeadingHit, 4096> hits;
    for (;;) {
        ScanCall call{&scanner, hits, 0};
        if (!run_guarding_mapping(mapping.bytes(), &run_scan, &call)) {
            throw Error("The file '" + file.path() + "' changed while it was being searched");
        }
        if (call.count == 0) {
            return;
        }
        for (const HeadingHit& hit : std::span(hits).first(call.count)) {
            take(hit);
        }
    }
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
    const MappedFile mapping = MappedFile::map(file, source.size());
    const std::span<const std::byte> bytes = scanned_bytes(mapping.bytes(), kinds, search, end);
    // The scanned span's offset within the file, added to every slice-relative hit offset.
    const auto base = static_cast<std::uint64_t>(bytes.data() - mapping.bytes().data());
    const HeadingTable table = heading_table(kinds);
    // In slices, so that progress is told as the pass goes whatever the hits;
    // each slice reaches 3 bytes into the next, for the headings across.
    constexpr std::size_t kSlice = std::size_t{64} << 20;
    for (std::size_t from = 0; from < bytes.size(); from += kSlice) {
        const std::size_t length = std::min(bytes.size() - from, kSlice + 3);
        HeadingSetScanner scanner(bytes.subspan(from, length), table.headings);
        collect_hits(scanner, mapping, file, [&](const HeadingHit& hit) {
            // The file offset of the heading itself; a KindPosition keeps both it and the
            // corrected position.
            const std::uint64_t offset = base + from + hit.offset;
            for (const std::size_t k : table.kinds_of[hit.heading]) {
                if (const auto position = kept_position(kinds[k], offset, search, end, source)) {
                    found.push_back({*position, offset, k});
                }
            }
        });
        // Reports the file offset reached after each slice, even when the slice held no hits.
        if (progress) {
            progress(base + from + length);
        }
    }
    // Stable, so hits at the same position keep the order they were found in: slice, then scanner
    // order, then ascending kind.
    std::stable_sort(found.begin(), found.end(), [](const KindPosition& a, const KindPosition& b) {
        return a.position < b.position;
    });
    const auto same_piece = [&kinds](const KindPosition& a, const KindPosition& b) {
        return a.position == b.position && kinds[a.kind].extension == kinds[b.kind].extension;
    };
    // Removes a hit only when it repeats the position and extension of the one just before it; the
    // first found is kept.
    found.erase(std::unique(found.begin(), found.end(), same_piece), found.end());
    return found;
}

}  // namespace carving
