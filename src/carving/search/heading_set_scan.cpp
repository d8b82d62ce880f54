#include "carving/search/heading_set_scan.h"

#include <algorithm>

namespace carving {
namespace {

bool stands_at(const std::byte* p, const Signature& heading) noexcept {
    return p[0] == heading[0] && p[1] == heading[1] && p[2] == heading[2] && p[3] == heading[3];
}

// Each heading that stands wholly inside `data` at offset i, in order.
struct Occurrences {
    bool operator()(const std::byte* p, std::size_t left, const HeadingPattern& h) const noexcept {
        return h.size() <= left && h.stands_at(p);
    }
    bool operator()(const std::byte* p, std::size_t left, const Signature& h) const noexcept {
        return left >= 4 && stands_at(p, h);
    }
};

// The scan's loop over the offsets at which the shortest heading fits, with
// a test that rules most offsets out first. At each offset that passes, the
// occurrences of every heading are stored if all of them fit; when fewer than
// headings.size() entries are left, the scan stops there to go on later.
template <typename Heading, typename MayStand>
std::size_t scan_each_offset(std::span<const std::byte> data, std::span<const Heading> headings,
                             std::size_t shortest, std::size_t& position,
                             std::span<HeadingHit> hits, const MayStand& may_stand) noexcept {
    std::size_t count = 0;
    if (headings.empty() || data.size() < shortest) {
        position = data.size();
        return 0;
    }
    const std::size_t last = data.size() - shortest;
    for (std::size_t i = position; i <= last; ++i) {
        if (!may_stand(data.data() + i, data.size() - i)) {
            continue;
        }
        if (hits.size() - count < headings.size()) {
            position = i;
            return count;
        }
        for (std::size_t h = 0; h < headings.size(); ++h) {
            if (Occurrences{}(data.data() + i, data.size() - i, headings[h])) {
                hits[count++] = {i, static_cast<std::uint32_t>(h)};
            }
        }
    }
    position = data.size();
    return count;
}

std::size_t shortest_of(std::span<const HeadingPattern> headings) noexcept {
    std::size_t shortest = HeadingPattern::kLongest;
    for (const HeadingPattern& heading : headings) {
        shortest = std::min(shortest, heading.size());
    }
    return shortest;
}

}  // namespace

HeadingSet::HeadingSet(std::vector<HeadingPattern> headings) : headings_(std::move(headings)) {
    if (headings_.empty()) {
        return;
    }
    shortest_ = shortest_of(headings_);
    const bool fours = std::all_of(headings_.begin(), headings_.end(), [](const auto& heading) {
        return heading.size() == 4 && heading.exact();
    });
    for (const HeadingPattern& heading : headings_) {
        longest_ = std::max(longest_, heading.size());
        // The bytes each of the first two places takes; a heading of one
        // byte takes any second byte.
        std::vector<unsigned> firsts;
        std::vector<unsigned> seconds;
        for (unsigned b = 0; b < 256; ++b) {
            if (heading.takes(0, std::byte(b))) {
                firsts.push_back(b);
            }
            if (heading.size() == 1 || heading.takes(1, std::byte(b))) {
                seconds.push_back(b);
            }
        }
        for (const unsigned first : firsts) {
            for (const unsigned second : seconds) {
                const unsigned pair = first | second << 8;
                pairs_[pair / 64] |= std::uint64_t{1} << (pair % 64);
            }
        }
        if (fours) {
            Signature signature{};
            for (std::size_t k = 0; k < 4; ++k) {
                signature[k] = heading.value(k);
            }
            signatures_.push_back(signature);
        }
    }
}

std::size_t scan_headings_portable(std::span<const std::byte> data,
                                   std::span<const HeadingPattern> headings, std::size_t& position,
                                   std::span<HeadingHit> hits) noexcept {
    return scan_each_offset(data, headings, shortest_of(headings), position, hits,
                            [](const std::byte*, std::size_t) { return true; });
}

std::size_t scan_signatures_portable(std::span<const std::byte> data,
                                     std::span<const Signature> headings, std::size_t& position,
                                     std::span<HeadingHit> hits) noexcept {
    return scan_each_offset(data, headings, 4, position, hits,
                            [](const std::byte*, std::size_t) { return true; });
}

std::size_t scan_headings_filtered(std::span<const std::byte> data, const HeadingSet& set,
                                   std::size_t& position, std::span<HeadingHit> hits) noexcept {
    // The last offset has no second byte for the filter to look at.
    return scan_each_offset(
        data, set.headings(), set.shortest(), position, hits,
        [&set](const std::byte* p, std::size_t left) { return left < 2 || set.may_stand_at(p); });
}

HeadingSetScanner::HeadingSetScanner(std::span<const std::byte> data,
                                     const HeadingSet& set) noexcept
    : data_(data),
      set_(set),
      vector_path_(!set.signatures().empty() && set.signatures().size() <= kMostVectorHeadings &&
                   heading_vectors_supported()) {}

std::size_t HeadingSetScanner::next(std::span<HeadingHit> hits) noexcept {
    return vector_path_ ? scan_headings_avx2(data_, set_.signatures(), position_, hits)
                        : scan_headings_filtered(data_, set_, position_, hits);
}

}  // namespace carving
