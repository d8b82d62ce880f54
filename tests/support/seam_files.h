#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sparse_file.h"

namespace test_files {

// Data files for searches cut into stretches of kSeamStretch bytes, one for
// each thread: a file of random bytes with something standing across every
// seam, a sparse one whose holes and data meet at seams, and the first with
// a read that fails (at a seam, where the stretch before reads it for what
// crosses into it, or inside a stretch).
inline constexpr std::uint64_t kSeamStretch = 4096;

struct SeamFile {
    const char* name;
    std::uint64_t size;
    std::vector<DataAt> data;                    // the rest is holes
    std::optional<std::uint64_t> reads_fail_at;  // the byte whose read fails
};

inline void PrintTo(const SeamFile& file, std::ostream* out) {
    *out << file.name;
}

// What the k-th seam gets across it: "WAVE", "AAAA", a RIFF header whose
// WAVE stands across it, from 4 bytes before the seam to 1 after, or a
// heading of 16 bytes.
inline void mark_seam(std::string& bytes, std::uint64_t seam, std::uint64_t k) {
    const std::uint64_t at = seam - 4 + k % 6;
    switch (k % 4) {
        case 0:
            bytes.replace(at, 4, "WAVE");
            break;
        case 1:
            bytes.replace(at, 4, "AAAA");
            break;
        case 2:
            bytes.replace(at - 8, 20,
                          std::string("RIFF\x10\x00\x00\x00WAVEfmt \x04\x00\x00\x00", 20));
            break;
        default:
            bytes.replace(at - 8, 16, std::string("SQLite format 3\0", 16));
            break;
    }
}

// `size` random bytes (always the same), each seam marked.
inline std::string marked_bytes(std::uint64_t size, std::uint64_t first_seam = 0) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xff);
    }
    for (std::uint64_t seam = kSeamStretch; seam + 16 < size; seam += kSeamStretch) {
        mark_seam(bytes, seam, (first_seam + seam) / kSeamStretch);
    }
    return bytes;
}

inline std::vector<SeamFile> seam_files() {
    constexpr std::uint64_t kSize = 40 * kSeamStretch + 7;
    const std::vector<DataAt> whole{{0, marked_bytes(kSize)}};
    // Holes of 64 KiB and more are passed without reading; the zeros at a
    // hole's edges and in a short one are read.
    const std::vector<DataAt> sparse{{0, marked_bytes(20 * kSeamStretch)},
                                     {36 * kSeamStretch, marked_bytes(10 * kSeamStretch, 36)},
                                     {70 * kSeamStretch, "WAVEAAAA"}};
    return {
        {"hits_across_every_seam", kSize, whole, std::nullopt},
        {"holes_between_seams", 90 * kSeamStretch, sparse, std::nullopt},
        {"a_read_failing_inside_a_stretch", kSize, whole, 17 * kSeamStretch + 100},
        {"a_read_failing_at_a_seam", kSize, whole, 23 * kSeamStretch + 1},
        {"a_read_failing_after_a_hole", 90 * kSeamStretch, sparse, 36 * kSeamStretch + 5},
    };
}

// The thread counts each search runs on, beside one.
inline const std::vector<unsigned> kSeamThreads{2, 3, 8};

}  // namespace test_files
