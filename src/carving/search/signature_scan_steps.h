#pragma once

// The one loop every scan kernel runs, over the mask types of the kernels
// (internal to signature_scan_*.cpp).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "carving/search/signature_scan.h"

namespace carving::scan_kernels {

// A step tests 64 consecutive offsets and reads their bytes and the 3 after
// them; a half step, once at the end, does the same for 32 offsets.
inline constexpr std::size_t kStepOffsets = 64;
inline constexpr std::size_t kHalfStepOffsets = 32;
inline constexpr std::size_t kReachPastOffsets = 3;

// Masks must provide, for a pointer p:
//   bool step(p, mask)          false when a quick look shows the signature
//                               stands at none of p + 0 to p + 63; otherwise
//                               sets bit k of mask exactly when it stands at
//                               p + k; reads p[0] to p[66];
//   std::uint32_t half_step(p)  the mask of p + 0 to p + 31; reads p[0] to p[34].
// Always inlined, so that a kernel compiled for AVX2 runs all of it as AVX2.
template <typename Masks>
[[gnu::always_inline]] inline std::size_t scan_in_steps(const Masks& masks,
                                                        std::span<const std::byte> data,
                                                        const Signature& signature,
                                                        std::size_t& position,
                                                        std::span<std::uint64_t> hits) noexcept {
    if (hits.empty()) {
        return 0;
    }
    const std::byte* const bytes = data.data();
    const std::size_t size = data.size();
    std::size_t count = 0;
    // Stores the hits of `mask`, offsets from `first` on, one by one. True
    // when `hits` filled up; `position` is then where scan_portable leaves
    // it: just past the last hit, or at the end when no offset is left.
    const auto store_each = [&](std::uint64_t mask, std::size_t first) {
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t hit = first + static_cast<std::size_t>(std::countr_zero(mask));
            hits[count++] = hit;
            if (count == hits.size()) {
                position = hit + signature.size() < size ? hit + 1 : size;
                return true;
            }
        }
        return false;
    };
    std::size_t i = position;
    for (;
         size >= kStepOffsets + kReachPastOffsets && i <= size - (kStepOffsets + kReachPastOffsets);
         i += kStepOffsets) {
        std::uint64_t mask = 0;
        if (!masks.step(bytes + i, mask)) {
            continue;
        }
        if (hits.size() - count <= kStepOffsets) {
            if (store_each(mask, i)) {
                return count;
            }
            continue;
        }
        // More room than the step has offsets, so `hits` cannot fill here.
        // Stored without a branch on whether there is a hit at all, which no
        // predictor foresees on data rich in near misses; with none, the one
        // store lands past `count` and is not counted.
        std::uint64_t* const out = hits.data() + count;
        out[0] = i + static_cast<std::size_t>(std::countr_zero(mask));
        const auto found = static_cast<std::size_t>(std::popcount(mask));
        for (std::size_t k = 1; k < found; ++k) {
            mask &= mask - 1;
            out[k] = i + static_cast<std::size_t>(std::countr_zero(mask));
        }
        count += found;
    }
    if (size >= kHalfStepOffsets + kReachPastOffsets &&
        i <= size - (kHalfStepOffsets + kReachPastOffsets)) {
        if (store_each(masks.half_step(bytes + i), i)) {
            return count;
        }
        i += kHalfStepOffsets;
    }
    position = i;
    return count + scan_portable(data, signature, position, hits.subspan(count));
}

}  // namespace carving::scan_kernels
