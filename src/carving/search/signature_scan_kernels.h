#pragma once

// The interchangeable inner parts of SignatureScanner, exposed so that tests
// can hold every one of them against scan_portable. Not for other callers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "carving/search/signature_scan.h"

namespace carving::scan_kernels {

// Each kernel keeps the contract of scan_portable, hits, count and resume
// position alike, and tests many offsets at once; only the last few offsets
// of the data, too few for one step, go offset by offset.
using Scan = std::size_t (*)(std::span<const std::byte> data, const Signature& signature,
                             std::size_t& position, std::span<std::uint64_t> hits) noexcept;

struct Kernel {
    std::string_view name;
    Scan scan;
};

// Plain C++, without a branch per byte: what builds for other processors run.
std::size_t scan_generic(std::span<const std::byte> data, const Signature& signature,
                         std::size_t& position, std::span<std::uint64_t> hits) noexcept;

#if defined(__x86_64__)
// SSE2 is part of every x86-64 processor.
std::size_t scan_sse2(std::span<const std::byte> data, const Signature& signature,
                      std::size_t& position, std::span<std::uint64_t> hits) noexcept;
// AVX2 with BMI1; only where avx2_supported().
std::size_t scan_avx2(std::span<const std::byte> data, const Signature& signature,
                      std::size_t& position, std::span<std::uint64_t> hits) noexcept;
bool avx2_supported() noexcept;
// AVX-512 (F, BW) with BMI1; only where avx512_supported(), which
// implies avx2_supported().
std::size_t scan_avx512(std::span<const std::byte> data, const Signature& signature,
                        std::size_t& position, std::span<std::uint64_t> hits) noexcept;
bool avx512_supported() noexcept;
#endif

// The kernels this processor can run, fastest last.
std::span<const Kernel> runnable_kernels() noexcept;

}  // namespace carving::scan_kernels
