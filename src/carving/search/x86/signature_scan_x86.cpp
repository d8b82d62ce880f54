// The x86-64 kernels. The build stays generic x86-64: only the AVX2 and the
// AVX-512 code are compiled for those, and each runs only where the
// processor reports what it needs.

#include "carving/search/signature_scan_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "carving/search/signature_scan_steps.h"

// AVX2 and BMI1, which every processor with AVX2 has: its tzcnt counts the
// 64 trailing zeros of an empty mask without a branch.
#define CARVING_AVX2 __attribute__((target("avx2,bmi")))
// AVX-512 with byte compares into mask registers (BW), beside BMI1.
#define CARVING_AVX512 __attribute__((target("avx512f,avx512bw,avx2,bmi")))

namespace carving::scan_kernels {
namespace {

// Both mask types test the first and the last signature byte of a whole
// step first: on most data that settles the step, and the two middle bytes
// are compared only where it does not. Every offset is still tested exactly.

char as_char(std::byte b) {
    return static_cast<char>(b);
}

class Sse2Masks {
  public:
    explicit Sse2Masks(const Signature& s) noexcept
        : c0_(_mm_set1_epi8(as_char(s[0]))),
          c1_(_mm_set1_epi8(as_char(s[1]))),
          c2_(_mm_set1_epi8(as_char(s[2]))),
          c3_(_mm_set1_epi8(as_char(s[3]))) {}

    bool step(const std::byte* p, std::uint64_t& mask) const noexcept { return masks<4>(p, mask); }
    std::uint32_t half_step(const std::byte* p) const noexcept {
        std::uint64_t mask = 0;
        masks<2>(p, mask);
        return static_cast<std::uint32_t>(mask);
    }

  private:
    static __m128i load(const std::byte* p) noexcept {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }

    // The masks of the 16 * kVectors offsets at p; false when none can match.
    template <int kVectors>
    bool masks(const std::byte* p, std::uint64_t& mask) const noexcept {
        mask = 0;
        __m128i ends[kVectors];
        __m128i any = _mm_setzero_si128();
        for (int v = 0; v < kVectors; ++v) {
            const std::byte* q = p + 16 * v;
            ends[v] = _mm_and_si128(_mm_cmpeq_epi8(load(q), c0_), _mm_cmpeq_epi8(load(q + 3), c3_));
            any = _mm_or_si128(any, ends[v]);
        }
        if (_mm_movemask_epi8(any) == 0) {
            return false;
        }
        for (int v = 0; v < kVectors; ++v) {
            const std::byte* q = p + 16 * v;
            const __m128i middle =
                _mm_and_si128(_mm_cmpeq_epi8(load(q + 1), c1_), _mm_cmpeq_epi8(load(q + 2), c2_));
            const auto bits =
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(ends[v], middle)));
            mask |= std::uint64_t{bits} << (16 * v);
        }
        return true;
    }

    __m128i c0_, c1_, c2_, c3_;
};

// The same with 32-byte vectors, written out: two vectors make a step.
class Avx2Masks {
  public:
    CARVING_AVX2 explicit Avx2Masks(const Signature& s) noexcept
        : c0_(_mm256_set1_epi8(as_char(s[0]))),
          c1_(_mm256_set1_epi8(as_char(s[1]))),
          c2_(_mm256_set1_epi8(as_char(s[2]))),
          c3_(_mm256_set1_epi8(as_char(s[3]))) {}

    CARVING_AVX2 bool step(const std::byte* p, std::uint64_t& mask) const noexcept {
        const __m256i low = ends(p);
        const __m256i high = ends(p + 32);
        const __m256i any = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(any, any)) {
            return false;
        }
        mask = exact(p, low) | std::uint64_t{exact(p + 32, high)} << 32;
        return true;
    }

    CARVING_AVX2 std::uint32_t half_step(const std::byte* p) const noexcept {
        return exact(p, ends(p));
    }

  private:
    CARVING_AVX2 static __m256i load(const std::byte* p) noexcept {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    // First and last byte of the 32 offsets at p.
    CARVING_AVX2 __m256i ends(const std::byte* p) const noexcept {
        return _mm256_and_si256(_mm256_cmpeq_epi8(load(p), c0_),
                                _mm256_cmpeq_epi8(load(p + 3), c3_));
    }
    // The mask of the 32 offsets at p, given their ends().
    CARVING_AVX2 std::uint32_t exact(const std::byte* p, __m256i first_and_last) const noexcept {
        const __m256i middle = _mm256_and_si256(_mm256_cmpeq_epi8(load(p + 1), c1_),
                                                _mm256_cmpeq_epi8(load(p + 2), c2_));
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(first_and_last, middle)));
    }

    __m256i c0_, c1_, c2_, c3_;
};

// With 64-byte vectors whose compares give a bit for each byte, one vector
// makes a step, and each compare after the first tests only the offsets that
// still match: no mask is moved out of a vector, and none is combined with
// another. On data rich in near misses the first and last byte rarely settle
// a step, so this kernel's gain is there; elsewhere it is as fast as AVX2.
class Avx512Masks {
  public:
    CARVING_AVX512 explicit Avx512Masks(const Signature& s) noexcept
        : c0_(_mm512_set1_epi8(as_char(s[0]))),
          c1_(_mm512_set1_epi8(as_char(s[1]))),
          c2_(_mm512_set1_epi8(as_char(s[2]))),
          c3_(_mm512_set1_epi8(as_char(s[3]))) {}

    CARVING_AVX512 bool step(const std::byte* p, std::uint64_t& mask) const noexcept {
        __mmask64 k = _mm512_cmpeq_epi8_mask(load(p), c0_);
        k = _mm512_mask_cmpeq_epi8_mask(k, load(p + 3), c3_);
        if (k == 0) {
            return false;
        }
        k = _mm512_mask_cmpeq_epi8_mask(k, load(p + 1), c1_);
        mask = _mm512_mask_cmpeq_epi8_mask(k, load(p + 2), c2_);
        return true;
    }

    CARVING_AVX512 std::uint32_t half_step(const std::byte* p) const noexcept {
        __mmask64 k = _mm512_mask_cmpeq_epi8_mask(kHalfStepBytes, half(p), c0_);
        k = _mm512_mask_cmpeq_epi8_mask(k, half(p + 1), c1_);
        k = _mm512_mask_cmpeq_epi8_mask(k, half(p + 2), c2_);
        return static_cast<std::uint32_t>(_mm512_mask_cmpeq_epi8_mask(k, half(p + 3), c3_));
    }

  private:
    CARVING_AVX512 static __m512i load(const std::byte* p) noexcept {
        return _mm512_loadu_si512(p);
    }
    // The 32 bytes at p, in the low half of a vector: a masked load reads no
    // byte outside its mask.
    static constexpr __mmask64 kHalfStepBytes = 0xffffffff;
    CARVING_AVX512 static __m512i half(const std::byte* p) noexcept {
        return _mm512_maskz_loadu_epi8(kHalfStepBytes, p);
    }

    __m512i c0_, c1_, c2_, c3_;
};

}  // namespace

std::size_t scan_sse2(std::span<const std::byte> data, const Signature& signature,
                      std::size_t& position, std::span<std::uint64_t> hits) noexcept {
    return scan_in_steps(Sse2Masks(signature), data, signature, position, hits);
}

CARVING_AVX2 std::size_t scan_avx2(std::span<const std::byte> data, const Signature& signature,
                                   std::size_t& position, std::span<std::uint64_t> hits) noexcept {
    return scan_in_steps(Avx2Masks(signature), data, signature, position, hits);
}

CARVING_AVX512 std::size_t scan_avx512(std::span<const std::byte> data, const Signature& signature,
                                       std::size_t& position,
                                       std::span<std::uint64_t> hits) noexcept {
    return scan_in_steps(Avx512Masks(signature), data, signature, position, hits);
}

bool avx2_supported() noexcept {
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0;
    }();
    return supported;
}

bool avx512_supported() noexcept {
    static const bool supported = [] {
        __builtin_cpu_init();
        return avx2_supported() && __builtin_cpu_supports("avx512f") != 0 &&
               __builtin_cpu_supports("avx512bw") != 0;
    }();
    return supported;
}

}  // namespace carving::scan_kernels

#undef CARVING_AVX2
#undef CARVING_AVX512

#endif
