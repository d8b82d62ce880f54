// The baseline of bench/compare_find.sh: a whole command that opens a file,
// maps it and adds up every byte of the mapping, 32 bytes at a time with AVX2
// where the processor has it. Prints the sum.
//
//   map_sum FILE
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <span>

#include "carving/files/file_descriptor.h"
#include "mapped_file.h"

namespace {

using Words = std::uint8_t __attribute__((vector_size(32)));

// The sum wraps in each of 32 byte-wide lanes: it is a checksum, there so
// that no byte of the mapping can go unread.
__attribute__((target_clones("avx2", "default"))) std::uint64_t sum_of_every_byte(
    std::span<const std::byte> bytes) {
    Words lanes{};
    const std::byte* p = bytes.data();
    std::size_t i = 0;
    for (; i + sizeof(Words) <= bytes.size(); i += sizeof(Words)) {
        Words w;
        std::memcpy(&w, p + i, sizeof(Words));
        lanes += w;
    }
    std::uint64_t sum = 0;
    for (std::size_t lane = 0; lane < sizeof(Words); ++lane) {
        sum += lanes[lane];
    }
    for (; i < bytes.size(); ++i) {
        sum += static_cast<std::uint8_t>(p[i]);
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: map_sum FILE\n");
        return 2;
    }
    try {
        const auto file = carving::open_data_file(argv[1]);
        const auto mapping = MappedFile::map(file, file.size());
        std::printf("%llu\n", static_cast<unsigned long long>(sum_of_every_byte(mapping.bytes())));
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "map_sum: %s\n", failure.what());
        return 1;
    }
}
