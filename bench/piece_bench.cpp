// What a piece costs: All cutting 100,000 pieces of 10 KB beside a plain
// loop that creates, writes and closes the same files from memory, in one
// run, so that the figure to read is the ratio of their times. Each pass
// starts with no piece files (removed untimed before it), so both sides make
// new files. Run it on a disk file system, not tmpfs:
//
//   TMPDIR=/var/tmp build/bench/piece_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_data_file.h"
#include "carving/lists/position_list.h"
#include "carving/pieces/piece_pool.h"
#include "core_all.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kPieces = 100'000;
constexpr std::int64_t kPiece = 10'000;

const BenchDataFile& data_file() {
    static const BenchDataFile file(kPieces * kPiece,
                                    [](std::span<std::byte> chunk, std::uint64_t) {
                                        std::memset(chunk.data(), 'w', chunk.size());
                                    });
    return file;
}

fs::path pieces_folder() {
    const fs::path folder = fs::path(data_file().path()).parent_path() / "pieces";
    fs::create_directories(folder);
    return folder;
}

std::string piece_path(std::int64_t start) {
    return (pieces_folder() / (std::to_string(start) + ".wav")).string();
}

// Times `cut` on a folder emptied before each pass.
template <typename Cut>
void time_each(benchmark::State& state, Cut&& cut) {
    for (auto _ : state) {
        fs::remove_all(pieces_folder());
        fs::create_directories(pieces_folder());
        const auto start = std::chrono::steady_clock::now();
        cut();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["pieces_per_s"] = benchmark::Counter(
        static_cast<double>(kPieces), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlainCreateWriteClose(benchmark::State& state) {
    std::vector<std::string> paths;
    for (std::int64_t k = 0; k < kPieces; ++k) {
        paths.push_back(piece_path(k * kPiece));
    }
    const std::vector<char> bytes(kPiece, 'w');
    time_each(state, [&] {
        for (const std::string& path : paths) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != kPiece || ::close(fd) != 0) {
                state.SkipWithError("the plain loop failed");
                return;
            }
        }
    });
}

// All as the window cuts, each piece made by its path, or as the command
// line does, from the folder its target opens (and would make) at the first.
void time_all(benchmark::State& state, bool makes_folders) {
    carving::PositionList list;
    for (std::int64_t k = 0; k <= kPieces; ++k) {
        list.append_number(k * kPiece);
    }
    const carving::PieceTarget target{.prefix = (pieces_folder() / "").string(),
                                      .extension = ".wav",
                                      .makes_folders = makes_folders};
    time_each(state, [&] { core_all(list, data_file().path(), target); });
}

void BM_All(benchmark::State& state) {
    time_all(state, false);
}

// All as the command line cuts it: the pieces on the pool's threads, named
// in order, from the folder the target opens.
void BM_AllOnThreads(benchmark::State& state) {
    carving::PositionList list;
    for (std::int64_t k = 0; k <= kPieces; ++k) {
        list.append_number(k * kPiece);
    }
    const carving::PieceTarget target{
        .prefix = (pieces_folder() / "").string(), .extension = ".wav", .makes_folders = true};
    const auto threads = static_cast<unsigned>(state.range(0));
    time_each(state, [&] {
        const carving::FileDescriptor data = carving::open_data_file(data_file().path());
        const carving::PieceCutter cutter(data, target);
        carving::PiecePool pool(threads);
        carving::PieceBatch(list).run([&](const carving::PieceBatch::Pair& pair) {
            pool.add({.cutter = &cutter,
                      .range = carving::read_piece_range(pair.start_text, pair.end_text)});
        });
        pool.finish();
    });
}

void BM_AllIntoItsFolder(benchmark::State& state) {
    time_all(state, true);
}

BENCHMARK(BM_PlainCreateWriteClose)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_All)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllIntoItsFolder)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllOnThreads)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
