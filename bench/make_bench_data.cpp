// Writes one of the comparison script's data files and prints how many times
// "WAVE" stands in it, overlapping occurrences included, counted here on the
// bytes as written, independently of the program's own search.
//
//   make_bench_data sparse FILE   1 GiB of random bytes with 1,000 "WAVE" placed in it
//   make_bench_data wave FILE     256 MiB drawn at random from the letters W, A, V, E
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "carving/files/file_descriptor.h"
#include "core_files.h"

namespace {

constexpr std::uint64_t kSeed = 0x6e6172657a6e696bULL;

// xorshift64*: fast, and the same bytes on every machine.
struct Random {
    std::uint64_t state = kSeed;
    std::uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
};

// Counts "WAVE" across block boundaries by keeping the last three bytes.
class Counter {
  public:
    void feed(const std::vector<char>& block) {
        for (const char c : block) {
            window_ = (window_ << 8) | static_cast<unsigned char>(c);
            seen_ = seen_ < 4 ? seen_ + 1 : 4;
            if (seen_ == 4 && window_ == 0x57415645u) {  // "WAVE"
                ++count_;
            }
        }
    }
    std::uint64_t count() const { return count_; }

  private:
    std::uint32_t window_ = 0;
    int seen_ = 0;
    std::uint64_t count_ = 0;
};

void write(const std::string& path, std::uint64_t size, bool wave_letters) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    constexpr std::uint64_t kPlanted = 1000;
    const std::uint64_t spacing = size / kPlanted;
    Random random;
    Counter counter;
    auto file = carving::test_support::created_file(path);
    std::vector<char> block(kBlock);
    for (std::uint64_t offset = 0; offset < size; offset += kBlock) {
        for (std::size_t i = 0; i < kBlock; i += 8) {
            std::uint64_t r = random.next();
            for (std::size_t k = 0; k < 8; ++k, r >>= 8) {
                block[i + k] = wave_letters ? "WAVE"[r & 3] : static_cast<char>(r & 0xFF);
            }
        }
        if (!wave_letters) {
            // Planted on 8-byte boundaries, so none straddles two blocks.
            for (std::uint64_t k = offset / spacing; k < kPlanted; ++k) {
                const std::uint64_t at = (k * spacing + spacing / 2) & ~std::uint64_t{7};
                if (at >= offset + kBlock) {
                    break;
                }
                if (at >= offset) {
                    std::memcpy(&block[at - offset], "WAVE", 4);
                }
            }
        }
        counter.feed(block);
        file.write_all(std::as_bytes(std::span(block)));
    }
    file.close();
    std::printf("%llu\n", static_cast<unsigned long long>(counter.count()));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "sparse" && kind != "wave") {
        std::fprintf(stderr, "usage: make_bench_data sparse|wave FILE\n");
        return 2;
    }
    try {
        write(argv[2], kind == "sparse" ? std::uint64_t{1} << 30 : std::uint64_t{256} << 20,
              kind == "wave");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make_bench_data: %s\n", failure.what());
        return 1;
    }
    return 0;
}
