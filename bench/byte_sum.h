#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// A sum of every byte, 32 bytes at a time (AVX2 where the processor has it),
// for the baselines that read a whole file: the sum wraps in each of 32
// byte-wide lanes; it is a checksum, there so that no byte goes unread.
using SumLanes = std::uint8_t __attribute__((vector_size(32)));

__attribute__((target_clones("avx2", "default"))) inline std::uint64_t sum_of_every_byte(
    std::span<const std::byte> bytes) {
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
