#include "carving/search/heading_set_scan.h"

#include <array>

namespace carving {
namespace {

bool stands_at(const std::byte* p, const Signature& heading) noexcept {
    return p[0] == heading[0] && p[1] == heading[1] && p[2] == heading[2] && p[3] == heading[3];
}

// The occurrences of every heading at offset i of `bytes`, if all of them fit.
// False, storing nothing, when fewer than headings.size() entries are left.
bool store_offset(const std::byte* bytes, std::size_t i, std::span<const Signature> headings,
                  std::span<HeadingHit> hits, std::size_t& count) noexcept {
    if (hits.size() - count < headings.size()) {
        return false;
    }
    for (std::size_t h = 0; h < headings.size(); ++h) {
        if (stands_at(bytes + i, headings[h])) {
            hits[count++] = {i, static_cast<std::uint32_t>(h)};
        }
    }
    return true;
}

// The scan's loop with a test that rules most offsets out first.
template <typename MayStand>
std::size_t scan_each_offset(std::span<const std::byte> data, std::span<const Signature> headings,
                             std::size_t& position, std::span<HeadingHit> hits,
                             const MayStand& may_stand) noexcept {
    std::size_t count = 0;
    if (data.size() < 4) {
        position = data.size();
        return 0;
    }
    const std::size_t last = data.size() - 4;
    std::size_t i = position;
    for (; i <= last; ++i) {
        if (may_stand(data.data() + i) && !store_offset(data.data(), i, headings, hits, count)) {
            position = i;
            return count;
        }
    }
    position = data.size();
    return count;
}

}  // namespace

std::size_t scan_headings_portable(std::span<const std::byte> data,
                                   std::span<const Signature> headings, std::size_t& position,
                                   std::span<HeadingHit> hits) noexcept {
    return scan_each_offset(data, headings, position, hits, [](const std::byte*) { return true; });
}

std::size_t scan_headings_filtered(std::span<const std::byte> data,
                                   std::span<const Signature> headings, std::size_t& position,
                                   std::span<HeadingHit> hits) noexcept {
    // One bit for each pair of first two bytes that some heading begins with.
    std::array<std::uint64_t, 65536 / 64> pairs{};
    for (const Signature& heading : headings) {
        const auto pair = static_cast<unsigned>(heading[0]) | static_cast<unsigned>(heading[1])
                                                                  << 8;
        pairs[pair / 64] |= std::uint64_t{1} << (pair % 64);
    }
    return scan_each_offset(data, headings, position, hits, [&pairs](const std::byte* p) {
        const auto pair = static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
        return (pairs[pair / 64] >> (pair % 64) & 1) != 0;
    });
}

HeadingSetScanner::HeadingSetScanner(std::span<const std::byte> data,
                                     std::span<const Signature> headings)
    : data_(data),
      headings_(headings.begin(), headings.end()),
      vector_path_(headings.size() <= kMostVectorHeadings && heading_vectors_supported()) {}

std::size_t HeadingSetScanner::next(std::span<HeadingHit> hits) noexcept {
    return vector_path_ ? scan_headings_avx2(data_, headings_, position_, hits)
                        : scan_headings_filtered(data_, headings_, position_, hits);
}

}  // namespace carving
