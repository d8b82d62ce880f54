/*
 * Supplies the portable kernel, a per-offset comparison fed through the shared step loop, and the
 * list of kernels this processor can run. On x86-64 the list grows from generic and SSE2 to AVX2
 * and AVX-512 as the processor supports them, so its last entry is the fastest.
 */
#include "carving/search/signature_scan_kernels.h"

#include <array>

#include "carving/search/signature_scan_steps.h"

namespace carving::scan_kernels {
namespace {

class GenericMasks {
  public:
    explicit GenericMasks(const Signature& signature) noexcept : signature_(signature) {}

    bool step(const std::byte* p, std::uint64_t& mask) const noexcept {
        // Two half steps cover offsets 0–31 and 32–63, the second shifted into bits 32–63; true
        // means there is no quick rejection, so every step is stored.
        mask = half_step(p) | std::uint64_t{half_step(p + kHalfStepOffsets)} << kHalfStepOffsets;
        return true;
    }

    std::uint32_t half_step(const std::byte* p) const noexcept {
        const auto [s0, s1, s2, s3] = signature_;
        std::uint32_t mask = 0;
        for (unsigned k = 0; k < kHalfStepOffsets; ++k) {
            // Bitwise, not short-circuit: a data-dependent branch per byte
            // mispredicts on data made of the signature's own letters.
            const bool match =
                (p[k] == s0) & (p[k + 1] == s1) & (p[k + 2] == s2) & (p[k + 3] == s3);
            mask |= std::uint32_t{match} << k;
        }
        return mask;
    }

  private:
    Signature signature_;
};

}  // namespace

std::size_t scan_generic(std::span<const std::byte> data, const Signature& signature,
                         std::size_t& position, std::span<std::uint64_t> hits) noexcept {
    return scan_in_steps(GenericMasks(signature), data, signature, position, hits);
}

std::span<const Kernel> runnable_kernels() noexcept {
    static constexpr Kernel kGeneric{"generic", &scan_generic};
#if defined(__x86_64__)
    static constexpr std::array kAll{kGeneric, Kernel{"sse2", &scan_sse2},
                                     Kernel{"avx2", &scan_avx2}, Kernel{"avx512", &scan_avx512}};
    // avx512_supported implies avx2_supported, so the count is 4, 3 or 2, and SSE2 is always
    // included.
    return std::span(kAll).first(avx512_supported() ? 4 : avx2_supported() ? 3 : 2);
#else
    return std::span(&kGeneric, 1);
#endif
}

}  // namespace carving::scan_kernels
