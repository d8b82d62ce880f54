#include "carving/search/heading_set_scan.h"

#include <algorithm>
#include <optional>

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

// How many buckets each length class gets (the headings of c + 1 places,
// the last class those of as many as the scan looks at or more): one for
// each class that has headings, the rest one by one to the class whose
// buckets would hold the most headings, for the more headings share a
// bucket, the more bytes it takes that none of them has.
std::array<std::size_t, HeadingBuckets::kMostPlaces> buckets_per_class(
    const std::array<std::size_t, HeadingBuckets::kMostPlaces>& headings) {
    std::array<std::size_t, HeadingBuckets::kMostPlaces> buckets{};
    std::size_t left = HeadingBuckets::kBuckets;
    for (std::size_t c = 0; c < buckets.size(); ++c) {
        buckets[c] = headings[c] > 0 ? 1 : 0;
        left -= buckets[c];
    }
    for (; left > 0; --left) {
        std::optional<std::size_t> fullest;
        for (std::size_t c = 0; c < buckets.size(); ++c) {
            if (buckets[c] > 0 && buckets[c] < headings[c] &&
                (!fullest || headings[c] * buckets[*fullest] > headings[*fullest] * buckets[c])) {
                fullest = c;
            }
        }
        if (!fullest) {
            break;  // a bucket for each heading
        }
        ++buckets[*fullest];
    }
    return buckets;
}

// Sets the bucket's bit for every half of a byte that the heading takes at
// place k; past the heading's end it takes any.
void add_to_tables(HeadingBuckets& buckets, const HeadingPattern& heading, std::size_t bucket) {
    const auto bit = static_cast<unsigned char>(1u << bucket);
    for (std::size_t k = 0; k < buckets.places; ++k) {
        const bool past = k >= heading.size();
        const auto mask = past ? 0u : static_cast<unsigned>(heading.mask(k));
        const auto value = past ? 0u : static_cast<unsigned>(heading.value(k));
        for (unsigned half = 0; half < 16; ++half) {
            if ((half & mask & 0xF) == (value & 0xF)) {
                buckets.low[k][half] |= bit;
                buckets.low[k][16 + half] |= bit;
            }
            if ((half & mask >> 4) == value >> 4) {
                buckets.high[k][half] |= bit;
                buckets.high[k][16 + half] |= bit;
            }
        }
    }
}

// Headings of the same length share buckets (a short one would make a long
// one's bucket take any byte past its end), and among them those whose first
// places take the same bytes.
HeadingBuckets buckets_of(std::span<const HeadingPattern> headings, std::size_t places) {
    HeadingBuckets buckets;
    buckets.places = places;
    const auto class_of = [&](std::uint32_t h) { return std::min(headings[h].size(), places) - 1; };
    const auto key = [&](std::uint32_t h) {
        std::array<unsigned, 1 + 2 * HeadingBuckets::kMostPlaces> bytes{};
        bytes[0] = static_cast<unsigned>(class_of(h));
        for (std::size_t k = 0; k < std::min(places, headings[h].size()); ++k) {
            bytes[1 + 2 * k] = static_cast<unsigned>(headings[h].value(k));
            bytes[2 + 2 * k] = static_cast<unsigned>(headings[h].mask(k));
        }
        return bytes;
    };
    std::vector<std::uint32_t> order(headings.size());
    std::array<std::size_t, HeadingBuckets::kMostPlaces> in_class{};
    for (std::uint32_t h = 0; h < order.size(); ++h) {
        order[h] = h;
        ++in_class[class_of(h)];
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    const auto per_class = buckets_per_class(in_class);
    std::size_t first_bucket = 0;  // of the class of order[n]
    std::size_t first_in_class = 0;
    for (std::size_t n = 0; n < order.size(); ++n) {
        const std::size_t c = class_of(order[n]);
        if (n > 0 && c != class_of(order[n - 1])) {
            first_bucket += per_class[class_of(order[n - 1])];
            first_in_class = n;
        }
        const std::size_t bucket = first_bucket + (n - first_in_class) * per_class[c] / in_class[c];
        buckets.headings[bucket].push_back(order[n]);
        add_to_tables(buckets, headings[order[n]], bucket);
    }
    for (std::vector<std::uint32_t>& bucket : buckets.headings) {
        std::sort(bucket.begin(), bucket.end());
    }
    return buckets;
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
    buckets_ = buckets_of(headings_, std::min(longest_, HeadingBuckets::kMostPlaces));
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
      single_(set.signatures().size() == 1
                  ? std::optional<SignatureScanner>(std::in_place, data, set.signatures()[0])
                  : std::nullopt),
      vector_path_(!set.signatures().empty() && set.signatures().size() <= kMostVectorHeadings &&
                   heading_vectors_supported()),
      buckets_path_(!vector_path_ && !set.headings().empty() && heading_vectors_supported()) {}

std::size_t HeadingSetScanner::next(std::span<HeadingHit> hits) noexcept {
    if (single_) {
        return next_of_single(hits);
    }
    if (vector_path_) {
        return scan_headings_avx2(data_, set_.signatures(), position_, hits);
    }
    return buckets_path_ ? scan_headings_buckets_avx2(data_, set_, position_, hits)
                         : scan_headings_filtered(data_, set_, position_, hits);
}

// The single heading's scan finds its offsets a batch at a time, each then
// a hit of heading 0.
std::size_t HeadingSetScanner::next_of_single(std::span<HeadingHit> hits) noexcept {
    std::array<std::uint64_t, 512> offsets;
    const std::size_t found =
        single_->next(std::span(offsets).first(std::min(offsets.size(), hits.size())));
    for (std::size_t k = 0; k < found; ++k) {
        hits[k] = {offsets[k], 0};
    }
    position_ = static_cast<std::size_t>(single_->position());
    return found;
}

}  // namespace carving
