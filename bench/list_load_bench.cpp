// LoadList's reading of a list file against a plain read of the same file in
// the same 64 KiB blocks, both timed in every iteration of one run, so that
// the figures to read are LoadList's bytes per second and its ratio to the
// read (counter ratio_to_read).
//
//   rtf_67M    67,108,861 lines 0 ... 67,108,860 as ListFileWriter writes them
//              (about 0.93 GB): SaveList after a Find of "AAAA" in 64 MiB of 'A'
//   empty_20M  20,000,000 bytes of LF: as many empty lines, with their memory
//
// bytes_per_line is the resident memory the loaded list holds. The cpu_
// counters use the thread's CPU time instead of the wall clock.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench_data_file.h"
#include "carving/files/file_descriptor.h"
#include "carving/lists/list_file_reader.h"
#include "carving/lists/list_file_writer.h"
#include "carving/lists/position_list.h"
#include "resident_memory.h"

namespace {

constexpr std::int64_t kRtfLines = 67'108'861;
constexpr std::uint64_t kEmptyLines = 20'000'000;

// The LF file is the data file; the RTF list is written beside it, so both go
// with its directory at the end of the run.
class ListFiles {
  public:
    static const ListFiles& get() {
        static const ListFiles files;
        return files;
    }
    const std::string& empty_lines() const noexcept { return lf_.path(); }
    const std::string& rtf() const noexcept { return rtf_; }

  private:
    ListFiles()
        : lf_(kEmptyLines, [](std::span<std::byte> chunk,
                              auto) { std::fill(chunk.begin(), chunk.end(), std::byte{'\n'}); }),
          rtf_((std::filesystem::path(lf_.path()).parent_path() / "list.rtf").string()) {
        carving::ListFileWriter writer(rtf_);
        for (std::int64_t line = 0; line < kRtfLines; ++line) {
            writer.append_number(line);
        }
        writer.commit();
    }

    BenchDataFile lf_;
    std::string rtf_;
};

// The baseline: every byte of the file read as read_list_file reads it, and
// its line feeds counted.
std::uint64_t read_and_count_line_feeds(const std::string& path) {
    const auto file =
        carving::FileDescriptor::open_for_reading(path, carving::AcceptedFiles::regular_files);
    std::vector<char> block(std::size_t{1} << 16);
    std::uint64_t line_feeds = 0;
    while (const std::size_t n = file.read_some(std::as_writable_bytes(std::span(block)))) {
        line_feeds +=
            static_cast<std::uint64_t>(std::count(block.begin(), block.begin() + n, '\n'));
    }
    return line_feeds;
}

double cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Wall-clock and CPU seconds: on a machine shared with other work, the
// thread's CPU time shows the cost where the wall clock shows the waits too.
struct Seconds {
    double wall = 0;
    double cpu = 0;

    template <typename Work>
    double add(Work&& work) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = cpu_seconds();
        work();
        cpu += cpu_seconds() - cpu_start;
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall += s;
        return s;
    }
};

void BM_LoadList(benchmark::State& state, const std::string& (ListFiles::*which)() const,
                 std::uint64_t lines) {
    const std::string& path = (ListFiles::get().*which)();
    const auto size = static_cast<double>(std::filesystem::file_size(path));
    read_and_count_line_feeds(path);  // warms the page cache
    Seconds read;
    Seconds load;
    double held = 0;
    for (auto _ : state) {
        read.add([&] { benchmark::DoNotOptimize(read_and_count_line_feeds(path)); });
        const std::uint64_t resident_before = resident_bytes();
        carving::PositionList list;
        state.SetIterationTime(load.add([&] { list = carving::read_list_file(path); }));
        held = static_cast<double>(resident_bytes() - resident_before);
        if (list.count() != lines) {
            state.SkipWithError("the list has the wrong number of lines");
            break;
        }
    }
    const double total = static_cast<double>(state.iterations()) * size;
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
    state.counters["MB/s"] = total / load.wall / 1e6;
    state.counters["cpu_MB/s"] = total / load.cpu / 1e6;
    state.counters["read_MB/s"] = total / read.wall / 1e6;
    state.counters["ratio_to_read"] = load.wall / read.wall;
    state.counters["cpu_ratio_to_read"] = load.cpu / read.cpu;
    state.counters["bytes_per_line"] = held / static_cast<double>(lines);
}

BENCHMARK_CAPTURE(BM_LoadList, rtf_67M, &ListFiles::rtf, kRtfLines)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_LoadList, empty_20M, &ListFiles::empty_lines, kEmptyLines)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
