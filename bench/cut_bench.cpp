// One and All against a plain 64 KiB read/write loop copying the same ranges
// into the same files, in one run, so that the figure to read is the ratio of
// their bytes per second. Run with --benchmark_enable_random_interleaving=true
// to spread drift in the machine's speed over both sides, and with TMPDIR on a
// memory file system (/dev/shm) to keep the disk's write-back out of the figure.
// Each benchmark cuts once before timing, so the timed passes overwrite
// existing pieces whichever side runs first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench_data_file.h"
#include "carving/files/system_calls.h"
#include "carving/lists/position_list.h"
#include "carving/pieces/piece_cut.h"
#include "carving/pieces/piece_range.h"
#include "carving/text/integer_text.h"
#include "core_all.h"
#include "faulty_system_calls.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kPieces = 1000;
constexpr std::int64_t kDataSize = kPieces * kMiB;
constexpr std::size_t kBufferSize = 64 * 1024;
// An unaligned start, as found items mostly are.
constexpr std::int64_t kOneStart = 3 * kMiB + 17;

// Closes its descriptor; the baseline's only comfort.
class PlainFd {
  public:
    explicit PlainFd(int fd) noexcept : fd_(fd) {}
    PlainFd(const PlainFd&) = delete;
    PlainFd& operator=(const PlainFd&) = delete;
    ~PlainFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const noexcept { return fd_; }

  private:
    int fd_;
};

// The data file of kDataSize bytes from a fixed seed, made once before any
// timing; the pieces go to its temporary directory too.
class BenchFiles {
  public:
    static const BenchFiles& get() {
        static const BenchFiles files;
        return files;
    }

    const std::string& data_file() const noexcept { return data_.path(); }
    const std::string& prefix() const noexcept { return prefix_; }

  private:
    BenchFiles()
        : data_(kDataSize, random_words()),
          prefix_((fs::path(data_.path()).parent_path() / "").string()) {}

    static BenchDataFile::Fill random_words() {
        return [generator = std::mt19937_64(0x6e6172657a6e696bULL)](std::span<std::byte> chunk,
                                                                    std::uint64_t) mutable {
            for (std::size_t at = 0; at < chunk.size(); at += sizeof(std::uint64_t)) {
                const std::uint64_t word = generator();
                std::memcpy(chunk.data() + at, &word, std::min(sizeof word, chunk.size() - at));
            }
        };
    }

    BenchDataFile data_;
    std::string prefix_;
};

// The plain loop: open, position, create, then read and write 64 KiB blocks
// until the range or the file ends. False when a step fails.
bool plain_copy(const std::string& from, std::int64_t start, std::int64_t end,
                const std::string& to) {
    const PlainFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    const PlainFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (in.get() < 0 || out.get() < 0 || ::lseek(in.get(), start, SEEK_SET) < 0) {
        return false;
    }
    const auto buffer = std::make_unique_for_overwrite<std::byte[]>(kBufferSize);
    for (std::int64_t left = end - start; left > 0;) {
        const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, kBufferSize));
        const ssize_t got = ::read(in.get(), buffer.get(), wanted);
        if (got <= 0) {
            return got == 0;
        }
        if (::write(out.get(), buffer.get(), static_cast<std::size_t>(got)) != got) {
            return false;
        }
        left -= got;
    }
    return true;
}

std::string piece_path_of(std::int64_t start) {
    return BenchFiles::get().prefix() + carving::render_decimal(start) + ".wav";
}

void count_bytes(benchmark::State& state, std::int64_t bytes_per_iteration) {
    state.SetBytesProcessed(state.iterations() * bytes_per_iteration);
}

void BM_PlainOne(benchmark::State& state) {
    const BenchFiles& files = BenchFiles::get();
    const std::int64_t end = kOneStart + state.range(0);
    const std::string piece = piece_path_of(kOneStart);
    if (!plain_copy(files.data_file(), kOneStart, end, piece)) {
        state.SkipWithError("the plain copy failed");
    }
    for (auto _ : state) {
        if (!plain_copy(files.data_file(), kOneStart, end, piece)) {
            state.SkipWithError("the plain copy failed");
            break;
        }
    }
    count_bytes(state, state.range(0));
}

// The kernel refuses to copy, as between file systems on older kernels, so
// that cut_piece goes through its 64 KiB buffer.
void BM_One(benchmark::State& state, bool kernel_copy) {
    carving::test_support::FaultySystemCalls no_kernel_copy;
    no_kernel_copy.refuse_kernel_copy = true;
    std::optional<carving::ReplacedSystemCalls> replaced;
    if (!kernel_copy) {
        replaced.emplace(no_kernel_copy);
    }
    const BenchFiles& files = BenchFiles::get();
    const carving::PieceTarget target{.prefix = files.prefix(), .extension = ".wav"};
    const auto one = [&] {
        const carving::PieceRange range =
            carving::read_piece_range(carving::render_decimal(kOneStart),
                                      carving::render_decimal(kOneStart + state.range(0)));
        const carving::FileDescriptor data = carving::open_data_file(files.data_file());
        return carving::cut_piece(data, range, target).bytes_copied;
    };
    one();
    for (auto _ : state) {
        benchmark::DoNotOptimize(one());
    }
    count_bytes(state, state.range(0));
}

// A search's list over the data file: kPieces starts 1 MiB apart, then the size.
std::vector<std::int64_t> positions() {
    std::vector<std::int64_t> starts;
    for (std::int64_t start = 0; start <= kDataSize; start += kMiB) {
        starts.push_back(start);
    }
    return starts;
}

void BM_PlainAll(benchmark::State& state) {
    const BenchFiles& files = BenchFiles::get();
    const std::vector<std::int64_t> lines = positions();
    const auto plain_all = [&] {
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            if (!plain_copy(files.data_file(), lines[i], lines[i + 1], piece_path_of(lines[i]))) {
                return false;
            }
        }
        return true;
    };
    if (!plain_all()) {
        state.SkipWithError("the plain copy failed");
    }
    for (auto _ : state) {
        if (!plain_all()) {
            state.SkipWithError("the plain copy failed");
            break;
        }
    }
    count_bytes(state, kDataSize);
}

void BM_All(benchmark::State& state) {
    const BenchFiles& files = BenchFiles::get();
    carving::PositionList list;
    for (const std::int64_t line : positions()) {
        list.append_number(line);
    }
    const carving::PieceTarget target{.prefix = files.prefix(), .extension = ".wav"};
    const auto all = [&] { core_all(list, files.data_file(), target); };
    all();
    for (auto _ : state) {
        all();
    }
    count_bytes(state, kDataSize);
}

void one_sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(64 * 1024)->Arg(kMiB)->Arg(64 * kMiB);
}

void measured(benchmark::internal::Benchmark* bench) {
    bench->Repetitions(5)->DisplayAggregatesOnly(true)->UseRealTime()->Unit(
        benchmark::kMillisecond);
}

BENCHMARK(BM_PlainOne)->Apply(one_sizes)->Apply(measured);
BENCHMARK_CAPTURE(BM_One, in_kernel, true)->Apply(one_sizes)->Apply(measured);
BENCHMARK_CAPTURE(BM_One, through_buffer, false)->Apply(one_sizes)->Apply(measured);
BENCHMARK(BM_PlainAll)->Apply(measured);
BENCHMARK(BM_All)->Apply(measured);

}  // namespace

BENCHMARK_MAIN();
