// Saving a list of 67,108,861 lines (what Find gives for 64 MiB of 'A' and the
// heading AAAA, about 0.9 GB of RTF) against `dd ... conv=fsync` writing the
// same bytes, timed side by side in every iteration. The counter to read is
// ratio_to_dd, the save's time over dd's; both end with the data on disk, so
// run it with TMPDIR on a disk file system (the default /tmp here), not tmpfs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_data_file.h"
#include "carving/lists/list_file_writer.h"
#include "carving/lists/position_list.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLines = 67'108'861;

// A directory for the lists, removed at the end of the run: the one that
// holds a one-byte data file of its own.
const fs::path& directory() {
    static const BenchDataFile anchor(
        1, [](std::span<std::byte> chunk, std::uint64_t) { chunk[0] = std::byte{'A'}; });
    static const fs::path path = fs::path(anchor.path()).parent_path();
    return path;
}

// The positions of the dense Find, then the file's size.
std::int64_t line_value(std::int64_t i) {
    return i + 1 < kLines ? i : std::int64_t{64} << 20;
}

const carving::PositionList& the_list() {
    static const carving::PositionList list = [] {
        carving::PositionList lines;
        for (std::int64_t i = 0; i < kLines; ++i) {
            lines.append_number(line_value(i));
        }
        return lines;
    }();
    return list;
}

void stream_numbers(const std::string& path) {
    carving::ListFileWriter writer(path);
    for (std::int64_t i = 0; i < kLines; ++i) {
        writer.append_number(line_value(i));
    }
    writer.commit();
}

// The same bytes as every save, for dd to copy.
const std::string& reference() {
    static const std::string path = [] {
        std::string made = (directory() / "reference.rtf").string();
        stream_numbers(made);
        return made;
    }();
    return path;
}

double seconds_of(const auto& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peak_rss_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

template <typename Save>
void run_against_dd(benchmark::State& state, const Save& save) {
    const std::string copied = (directory() / "dd.rtf").string();
    const std::string saved = (directory() / "saved.rtf").string();
    const std::string dd =
        "dd if='" + reference() + "' of='" + copied + "' bs=1M conv=fsync status=none";
    const auto bytes = static_cast<std::int64_t>(fs::file_size(reference()));
    double ratio_sum = 0;
    long rss_growth_kib = 0;
    for (auto _ : state) {
        fs::remove(copied);
        fs::remove(saved);
        const double dd_seconds = seconds_of([&] {
            if (std::system(dd.c_str()) != 0) {
                state.SkipWithError("dd failed");
            }
        });
        const long rss_before = peak_rss_kib();
        const double save_seconds = seconds_of([&] { save(saved); });
        rss_growth_kib = std::max(rss_growth_kib, peak_rss_kib() - rss_before);
        state.SetIterationTime(save_seconds);
        ratio_sum += save_seconds / dd_seconds;
    }
    if (fs::file_size(saved) != static_cast<std::uintmax_t>(bytes)) {
        state.SkipWithError("the saved list differs in size from the reference");
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["ratio_to_dd"] = ratio_sum / static_cast<double>(state.iterations());
    state.counters["peak_growth_MiB"] = static_cast<double>(rss_growth_kib) / 1024.0;
}

// The command line's find --list: numbers straight into the writer.
void BM_StreamNumbers(benchmark::State& state) {
    run_against_dd(state, stream_numbers);
}

// The window's SaveList: the position list, line by line.
void BM_SaveList(benchmark::State& state) {
    const carving::PositionList& list = the_list();
    run_against_dd(state, [&](const std::string& path) { carving::write_list_file(path, list); });
}

void measured(benchmark::internal::Benchmark* bench) {
    bench->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kSecond);
}

BENCHMARK(BM_StreamNumbers)->Apply(measured);
BENCHMARK(BM_SaveList)->Apply(measured);

}  // namespace

BENCHMARK_MAIN();
