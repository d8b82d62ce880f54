// The read baseline of bench/find_threads.sh: a whole command that reads a
// file with pread on THREADS threads, each its own contiguous share of the
// file, into a buffer of BUFFER_KIB of its own, and adds up every byte as it
// is read. With "advise", each thread first tells the kernel it will read its
// share in order (posix_fadvise SEQUENTIAL and WILLNEED). Prints the sum.
//
//   read_sum FILE [THREADS [BUFFER_KIB [advise]]]
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "byte_sum.h"
#include "carving/files/file_descriptor.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: read_sum FILE [THREADS [BUFFER_KIB [advise]]]\n");
        return 2;
    }
    try {
        const auto file = carving::open_data_file(argv[1]);
        const std::uint64_t size = file.size();
        const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
        const std::size_t buffer = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1024) << 10;
        const bool advise = argc > 4 && std::string(argv[4]) == "advise";
        std::atomic<std::uint64_t> total = 0;
        std::vector<std::thread> running;
        for (unsigned k = 0; k < threads; ++k) {
            running.emplace_back([&, k] {
                const std::uint64_t begin = size * k / threads;
                const std::uint64_t end = size * (k + 1) / threads;
                if (advise) {
                    const auto length = static_cast<off_t>(end - begin);
                    ::posix_fadvise(file.get(), static_cast<off_t>(begin), length,
                                    POSIX_FADV_SEQUENTIAL);
                    ::posix_fadvise(file.get(), static_cast<off_t>(begin), length,
                                    POSIX_FADV_WILLNEED);
                }
                const auto bytes = std::make_unique<std::byte[]>(buffer);
                std::uint64_t sum = 0;
                for (std::uint64_t at = begin; at < end;) {
                    const std::size_t n = file.read_some_at(
                        at, {bytes.get(),
                             static_cast<std::size_t>(std::min<std::uint64_t>(buffer, end - at))});
                    if (n == 0) {
                        break;
                    }
                    sum += sum_of_every_byte({bytes.get(), n});
                    at += n;
                }
                total += sum;
            });
        }
        for (std::thread& thread : running) {
            thread.join();
        }
        std::printf("%llu\n", static_cast<unsigned long long>(total.load()));
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "read_sum: %s\n", failure.what());
        return 1;
    }
}
