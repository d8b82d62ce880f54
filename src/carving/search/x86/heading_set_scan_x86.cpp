// The AVX2 paths of HeadingSetScanner. Of headings of four exact bytes, each
// is one bit of a byte: for
// each of the four byte places a pair of 16-entry tables, looked up by the low
// and the high half of the data's byte (vpshufb), gives the headings whose
// byte there has that half. The AND of both halves is exactly "this byte
// equals the heading's byte", and the AND over the four places is exactly
// "the heading stands here", 32 offsets at once, for up to eight headings.
// Where the headings have three places whose bytes all lie below 0x80, a
// sieve of one lookup a place at those three rules out nearly every run of
// 128 offsets first, at about 1.5 times the cost of a single heading's
// compares where the exact test of every step cost 2.5 times; each offset it
// lets through is compared whole with the headings it kept there.
// Any other set goes through its buckets (HeadingBuckets) the same way, on
// its first one to four places, and each heading of a bucket found there is
// compared whole where the first two bytes do not rule all of them out.

#include "carving/search/heading_set_scan.h"
#include "carving/search/signature_scan_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#define CARVING_AVX2 __attribute__((target("avx2,bmi")))

namespace carving {
namespace {

constexpr std::size_t kStep = 32;
constexpr std::size_t kReach = kStep + 3;

struct PlaceTables {
    __m256i low;
    __m256i high;
};

// The steps the sieve settles at once: one test of the four saves branches.
constexpr std::size_t kSievedSteps = 4;

// The places whose every heading byte lies below 0x80, the first
// kSievePlaces of them; fewer when the headings have fewer such places.
constexpr std::size_t kSievePlaces = 3;

// At each sieve place, the data's byte whole indexes a table of the
// headings whose byte there has each low half: vpshufb gives 0 for a byte
// of 0x80 or more, which no heading has there, and the entry of its low
// half otherwise. So one lookup a place keeps the headings whose byte has
// that low half; over three places about one offset in 6,500 of random data
// passes for five headings, and a compare of its four bytes then decides.
struct Sieve {
    std::size_t count = 0;
    std::size_t place[kSievePlaces] = {};
    // Both 128-bit lanes hold the same table: vpshufb looks up within a lane.
    unsigned char table[kSievePlaces][32] = {};
};

Sieve sieve_of(std::span<const Signature> headings) noexcept {
    Sieve sieve;
    for (std::size_t place = 0; place < 4 && sieve.count < kSievePlaces; ++place) {
        const bool low = std::all_of(headings.begin(), headings.end(), [&](const Signature& h) {
            return static_cast<unsigned>(h[place]) < 0x80;
        });
        if (!low) {
            continue;
        }
        for (std::size_t h = 0; h < headings.size(); ++h) {
            const unsigned half = static_cast<unsigned>(headings[h][place]) & 0xF;
            for (std::size_t lane = 0; lane < 2; ++lane) {
                sieve.table[sieve.count][16 * lane + half] |= static_cast<unsigned char>(1u << h);
            }
        }
        sieve.place[sieve.count++] = place;
    }
    return sieve;
}

// The sieve's lookups in the data at `bytes`.
class SieveLookups {
  public:
    CARVING_AVX2 SieveLookups(const Sieve& sieve, const std::byte* bytes) noexcept {
        for (std::size_t k = 0; k < kSievePlaces; ++k) {
            table_[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sieve.table[k]));
            at_place_[k] = bytes + sieve.place[k];
        }
    }

    // The headings the sieve keeps at each of the 32 offsets at `at`, a
    // byte of heading bits each.
    CARVING_AVX2 __m256i step(std::size_t at) const noexcept {
        return _mm256_and_si256(_mm256_and_si256(look_up(0, at), look_up(1, at)), look_up(2, at));
    }

    // The first i' = i + n * kSievedSteps * 32 from i on, up to `last`, at
    // whose kSievedSteps * 32 offsets the sieve keeps a heading; past `last`
    // when there is none. Reads bytes[i'] to bytes[i' + 130] for each i' up
    // to `last`.
    CARVING_AVX2 std::size_t first_kept(std::size_t i, std::size_t last) const noexcept {
        for (; i <= last; i += kSievedSteps * kStep) {
            const __m256i any =
                _mm256_or_si256(_mm256_or_si256(step(i), step(i + kStep)),
                                _mm256_or_si256(step(i + 2 * kStep), step(i + 3 * kStep)));
            if (!_mm256_testz_si256(any, any)) {
                break;
            }
        }
        return i;
    }

  private:
    CARVING_AVX2 __m256i look_up(std::size_t k, std::size_t at) const noexcept {
        return _mm256_shuffle_epi8(
            table_[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at_place_[k] + at)));
    }

    __m256i table_[kSievePlaces];
    const std::byte* at_place_[kSievePlaces];
};

class HeadingVectors {
  public:
    CARVING_AVX2 explicit HeadingVectors(std::span<const Signature> headings) noexcept
        : sieve_(sieve_of(headings)) {
        alignas(32) unsigned char low[4][32] = {};
        alignas(32) unsigned char high[4][32] = {};
        for (std::size_t h = 0; h < headings.size(); ++h) {
            const auto bit = static_cast<unsigned char>(1u << h);
            for (std::size_t place = 0; place < 4; ++place) {
                const auto b = static_cast<unsigned>(headings[h][place]);
                // Both 128-bit lanes hold the same table: vpshufb looks up within a lane.
                low[place][b & 0xF] |= bit;
                low[place][16 + (b & 0xF)] |= bit;
                high[place][b >> 4] |= bit;
                high[place][16 + (b >> 4)] |= bit;
            }
        }
        for (std::size_t place = 0; place < 4; ++place) {
            places_[place] = {_mm256_load_si256(reinterpret_cast<const __m256i*>(low[place])),
                              _mm256_load_si256(reinterpret_cast<const __m256i*>(high[place]))};
        }
    }

    // Whether the sieve can rule steps out: it looks at three places.
    bool sieves() const noexcept { return sieve_.count == kSievePlaces; }
    const Sieve& sieve() const noexcept { return sieve_; }

    // The headings standing at each of the 32 offsets at p, a byte each.
    CARVING_AVX2 bool step(const std::byte* p, __m256i& found) const noexcept {
        const __m256i ends = _mm256_and_si256(place(p, 0), place(p + 3, 3));
        if (_mm256_testz_si256(ends, ends)) {
            return false;
        }
        found = _mm256_and_si256(ends, _mm256_and_si256(place(p + 1, 1), place(p + 2, 2)));
        return true;
    }

  private:
    CARVING_AVX2 static __m256i load(const std::byte* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }

    CARVING_AVX2 __m256i place(const std::byte* p, std::size_t k) const noexcept {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i bytes = load(p);
        const __m256i low = _mm256_and_si256(bytes, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        return _mm256_and_si256(_mm256_shuffle_epi8(places_[k].low, low),
                                _mm256_shuffle_epi8(places_[k].high, high));
    }

    PlaceTables places_[4];
    Sieve sieve_;
};

// Calls each(k, bits) for each of the 32 offsets whose byte of `found` has
// any bit, in ascending order, with that byte, while each() returns true;
// whether every call did.
template <typename Each>
CARVING_AVX2 bool each_found(__m256i found, const Each& each) noexcept {
    alignas(32) unsigned char which[kStep];
    _mm256_store_si256(reinterpret_cast<__m256i*>(which), found);
    const __m256i none = _mm256_cmpeq_epi8(found, _mm256_setzero_si256());
    for (auto offsets = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none)); offsets != 0;
         offsets &= offsets - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(offsets));
        if (!each(k, which[k])) {
            return false;
        }
    }
    return true;
}

// Stores the hits of the 32 offsets from `at`, as `found` gives them, a byte
// of heading bits each. False when `hits` ran short of room for every
// heading at one offset; `position` is then that offset.
CARVING_AVX2 bool store_found(__m256i found, std::size_t at, std::size_t headings,
                              std::span<HeadingHit> hits, std::size_t& count,
                              std::size_t& position) noexcept {
    return each_found(found, [&](std::size_t k, unsigned bits) {
        if (hits.size() - count < headings) {
            position = at + k;
            return false;
        }
        for (; bits != 0; bits &= bits - 1) {
            hits[count++] = {at + k, static_cast<std::uint32_t>(std::countr_zero(bits))};
        }
        return true;
    });
}

// The same for `kept`, the headings the sieve kept at each offset, of which
// those whose four bytes stand there are hits.
CARVING_AVX2 bool store_confirmed(__m256i kept, std::size_t at, const std::byte* bytes,
                                  std::span<const Signature> headings, std::span<HeadingHit> hits,
                                  std::size_t& count, std::size_t& position) noexcept {
    return each_found(kept, [&](std::size_t k, unsigned bits) {
        if (hits.size() - count < headings.size()) {
            position = at + k;
            return false;
        }
        for (; bits != 0; bits &= bits - 1) {
            const auto h = static_cast<std::uint32_t>(std::countr_zero(bits));
            if (std::memcmp(bytes + at + k, headings[h].data(), headings[h].size()) == 0) {
                hits[count++] = {at + k, h};
            }
        }
        return true;
    });
}

}  // namespace

CARVING_AVX2 std::size_t scan_headings_avx2(std::span<const std::byte> data,
                                            std::span<const Signature> headings,
                                            std::size_t& position,
                                            std::span<HeadingHit> hits) noexcept {
    const HeadingVectors vectors(headings);
    const std::byte* const bytes = data.data();
    const std::size_t size = data.size();
    std::size_t count = 0;
    std::size_t i = position;
    // Four steps at a time through the sieve, which settles nearly all of
    // them, each offset it lets through compared whole; then one step at a
    // time through the exact test.
    constexpr std::size_t kSievedReach = (kSievedSteps - 1) * kStep + kReach;
    if (vectors.sieves() && size >= kSievedReach) {
        const SieveLookups sieve(vectors.sieve(), bytes);
        const std::size_t last = size - kSievedReach;
        for (; (i = sieve.first_kept(i, last)) <= last; i += kSievedSteps * kStep) {
            for (std::size_t at = i; at < i + kSievedSteps * kStep; at += kStep) {
                if (!store_confirmed(sieve.step(at), at, bytes, headings, hits, count, position)) {
                    return count;
                }
            }
        }
    }
    for (; size >= kReach && i <= size - kReach; i += kStep) {
        __m256i found;
        if (vectors.step(bytes + i, found) &&
            !store_found(found, i, headings.size(), hits, count, position)) {
            return count;
        }
    }
    position = i;
    return count + scan_signatures_portable(data, headings, position, hits.subspan(count));
}

namespace {

// The bucket bits of each of the 32 offsets at p, over the first kPlaces places.
template <std::size_t kPlaces>
class BucketVectors {
  public:
    CARVING_AVX2 explicit BucketVectors(const HeadingBuckets& buckets) noexcept {
        for (std::size_t k = 0; k < kPlaces; ++k) {
            places_[k] = {
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buckets.low[k].data())),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buckets.high[k].data()))};
        }
    }

    CARVING_AVX2 __m256i step(const std::byte* p) const noexcept {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        __m256i found = _mm256_set1_epi8(-1);
        for (std::size_t k = 0; k < kPlaces; ++k) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
            const __m256i low = _mm256_and_si256(bytes, nibble);
            const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
            found = _mm256_and_si256(found,
                                     _mm256_and_si256(_mm256_shuffle_epi8(places_[k].low, low),
                                                      _mm256_shuffle_epi8(places_[k].high, high)));
        }
        return found;
    }

  private:
    PlaceTables places_[kPlaces];
};

// The headings of the buckets in `which` that stand wholly inside the data
// at `at`, stored in the order of headings; how many.
std::size_t store_candidates(std::span<const std::byte> data, std::size_t at, unsigned which,
                             const HeadingSet& set, HeadingHit* out) noexcept {
    const std::span<const HeadingPattern> headings = set.headings();
    std::size_t count = 0;
    for (; which != 0; which &= which - 1) {
        const auto bucket = static_cast<std::size_t>(std::countr_zero(which));
        for (const std::uint32_t h : set.buckets().headings[bucket]) {
            if (headings[h].size() <= data.size() - at && headings[h].stands_at(data.data() + at)) {
                // Into its place among those of earlier buckets.
                std::size_t k = count++;
                for (; k > 0 && out[k - 1].heading > h; --k) {
                    out[k] = out[k - 1];
                }
                out[k] = {at, h};
            }
        }
    }
    return count;
}

template <std::size_t kPlaces>
CARVING_AVX2 std::size_t scan_buckets(std::span<const std::byte> data, const HeadingSet& set,
                                      std::size_t& position, std::span<HeadingHit> hits) noexcept {
    const BucketVectors<kPlaces> vectors(set.buckets());
    constexpr std::size_t kReachOfStep = kStep + kPlaces - 1;
    std::size_t count = 0;
    std::size_t i = position;
    for (; data.size() >= kReachOfStep && i <= data.size() - kReachOfStep; i += kStep) {
        const __m256i found = vectors.step(data.data() + i);
        if (_mm256_testz_si256(found, found)) {
            continue;
        }
        const bool room = each_found(found, [&](std::size_t k, unsigned buckets) {
            if (hits.size() - count < set.headings().size()) {
                position = i + k;
                return false;
            }
            // The first two bytes rule out most of what the halves let through.
            if (data.size() - (i + k) < 2 || set.may_stand_at(data.data() + i + k)) {
                count += store_candidates(data, i + k, buckets, set, hits.data() + count);
            }
            return true;
        });
        if (!room) {
            return count;
        }
    }
    position = i;
    return count + scan_headings_filtered(data, set, position, hits.subspan(count));
}

}  // namespace

CARVING_AVX2 std::size_t scan_headings_buckets_avx2(std::span<const std::byte> data,
                                                    const HeadingSet& set, std::size_t& position,
                                                    std::span<HeadingHit> hits) noexcept {
    switch (set.buckets().places) {
        case 1:
            return scan_buckets<1>(data, set, position, hits);
        case 2:
            return scan_buckets<2>(data, set, position, hits);
        case 3:
            return scan_buckets<3>(data, set, position, hits);
        case 4:
            return scan_buckets<4>(data, set, position, hits);
        default:
            return scan_headings_filtered(data, set, position, hits);
    }
}

bool heading_vectors_supported() noexcept {
    return scan_kernels::avx2_supported();
}

}  // namespace carving

#undef CARVING_AVX2

#else

namespace carving {

std::size_t scan_headings_avx2(std::span<const std::byte> data, std::span<const Signature> headings,
                               std::size_t& position, std::span<HeadingHit> hits) noexcept {
    return scan_signatures_portable(data, headings, position, hits);
}

std::size_t scan_headings_buckets_avx2(std::span<const std::byte> data, const HeadingSet& set,
                                       std::size_t& position, std::span<HeadingHit> hits) noexcept {
    return scan_headings_filtered(data, set, position, hits);
}

bool heading_vectors_supported() noexcept {
    return false;
}

}  // namespace carving

#endif
