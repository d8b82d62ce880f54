#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// A sum of every byte, 32 bytes at a time (AVX2 where the processor has it),
// for the baselines that read a whole file: the sum wraps in each of 32
// byte-wide lanes; it is a checksum, there so that no byte goes unread.
using SumLanes = std::uint8_t __attribute__((vector_size(32)));

__attribute__((always_inline)) inline std::uint64_t sum_in_lanes(std::span<const std::byte> bytes) {
    SumLanes lanes{};
    const std::byte* p = bytes.data();
    std::size_t i = 0;
    for (; i + sizeof(SumLanes) <= bytes.size(); i += sizeof(SumLanes)) {
        SumLanes w;
        std::memcpy(&w, p + i, sizeof(SumLanes));
        lanes += w;
    }
    std::uint64_t sum = 0;
    for (std::size_t lane = 0; lane < sizeof(SumLanes); ++lane) {
        sum += lanes[lane];
    }
    for (; i < bytes.size(); ++i) {
        sum += static_cast<std::uint8_t>(p[i]);
    }
    return sum;
}

__attribute__((target("avx2"))) inline std::uint64_t sum_in_avx2_lanes(
    std::span<const std::byte> bytes) {
    return sum_in_lanes(bytes);
}

// Chosen at run time by hand: Windows programs have no ifunc, which
// target_clones needs.
inline std::uint64_t sum_of_every_byte(std::span<const std::byte> bytes) {
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    return avx2 ? sum_in_avx2_lanes(bytes) : sum_in_lanes(bytes);
}
