// The baseline of bench/compare_find.sh: a whole command that opens a file,
// maps it and adds up every byte of the mapping, 32 bytes at a time with AVX2
// where the processor has it. Prints the sum.
//
//   map_sum FILE
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <span>

#include "byte_sum.h"
#include "carving/files/file_descriptor.h"
#include "mapped_file.h"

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
