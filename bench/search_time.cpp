// The search's own time in one process, without the time a program takes to
// start: bench/windows_find.sh runs it from the Linux build and from the
// Windows build under wine, whose start-up alone takes longer than a search
// of a gibibyte. Searches FILE for "WAVE" five times, warm, and prints the
// scan kernel it runs, the hits and the best time in seconds:
//
//   search_time FILE    ->    avx2 1000 0.072
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <span>

#include "carving/files/file_descriptor.h"
#include "carving/search/signature_scan_kernels.h"
#include "carving/search/signature_search.h"
#include "counting_observer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: search_time FILE\n");
        return 2;
    }
    try {
        const auto file = carving::FileDescriptor::open_for_reading(
            argv[1], carving::AcceptedFiles::regular_files_and_block_devices);
        constexpr carving::Signature kWave{std::byte{'W'}, std::byte{'A'}, std::byte{'V'},
                                           std::byte{'E'}};
        double best = std::numeric_limits<double>::infinity();
        std::uint64_t hits = 0;
        for (int run = 0; run < 5; ++run) {
            CountingObserver count;
            const auto start = std::chrono::steady_clock::now();
            carving::search_file(file, kWave, -8, count);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
            hits = count.hits;
        }
        const auto kernel = carving::scan_kernels::runnable_kernels().back().name;
        std::printf("%.*s %llu %.4f\n", static_cast<int>(kernel.size()), kernel.data(),
                    static_cast<unsigned long long>(hits), best);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "search_time: %s\n", e.what());
        return 1;
    }
}
