// Carve against Find on the same file, both timed in every iteration of one
// run, so that the figure to read is their ratio (counter ratio_to_find):
//
//   four_kinds       1 GiB of random bytes: the positions of wav, aiff, ogg
//                    and png (five headings) and each piece's end, against a
//                    Find of "WAVE", each with its own mapping of the file
//   eight_own_kinds  the same with eight kinds of one's own
//
// and the format walks over warm memory, CRCs included (counter GB/s):
//
//   walk_ogg         a 256 MiB Ogg stream of 4 KiB pages
//   walk_png         a 256 MiB PNG of 64 KiB IDAT chunks
//   walk_jpeg        a 256 MiB baseline JPEG: one scan of random entropy-coded
//                    data (each FF stuffed with 00, a restart marker every
//                    64 KiB), beside jpeg_memchr, a memchr for FF over the
//                    same bytes that stops at every one, as the walk must
//
// and the same walks of the same bytes in a data file through its byte
// source, warm in the page cache (walk_ogg_file, walk_png_file): what the
// reads of only the bytes a walk needs cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "bench_data_file.h"
#include "byte_fields.h"
#include "carving/carve/carve_kind.h"
#include "carving/carve/formats/crc32.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/kind_positions.h"
#include "carving/carve/piece_plan.h"
#include "carving/carve/piece_stream.h"
#include "carving/files/byte_source.h"
#include "carving/search/signature_search.h"
#include "counting_observer.h"
#include "walk_once.h"

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

std::unique_ptr<BenchDataFile> random_gib() {
    std::mt19937_64 random(0x4B494E44);
    return std::make_unique<BenchDataFile>(1024 * kMiB, [&](std::span<std::byte> chunk, auto) {
        for (std::size_t i = 0; i < chunk.size(); i += 8) {
            const std::uint64_t word = random();
            std::memcpy(chunk.data() + i, &word, std::min<std::size_t>(8, chunk.size() - i));
        }
    });
}

double seconds_of(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the pieces of a dry run add up to.
struct Tally final : carving::PieceSink {
    void take(const carving::PlannedPiece& piece) override { total += piece.length() + 1; }
    std::uint64_t total = 0;
};

// The carve command short of cutting and printing: the one pass for the
// positions, each piece's end planned by its kind's rule as it comes.
std::uint64_t carve_dry(const carving::FileDescriptor& file,
                        const std::vector<carving::CarveKind>& kinds) {
    carving::FileSource source(file);
    carving::PiecePlanner planner(kinds, source, std::nullopt);
    Tally tally;
    carving::PieceStream stream(planner, source.size(), tally);
    carving::scan_kind_positions(file, kinds, {}, stream, {});
    return tally.total;
}

void carve_against_find(benchmark::State& state, const std::vector<carving::CarveKind>& kinds) {
    static const std::unique_ptr<BenchDataFile> data = random_gib();
    const auto file = carving::FileDescriptor::open_for_reading(
        data->path(), carving::AcceptedFiles::regular_files);
    carving::Signature wave;
    std::memcpy(wave.data(), "WAVE", 4);
    double find_seconds = 0;
    double carve_seconds = 0;
    for (auto _ : state) {
        CountingObserver observer;
        find_seconds += seconds_of([&] { carving::search_file(file, wave, -8, observer); });
        benchmark::DoNotOptimize(observer.hits);
        carve_seconds += seconds_of([&] { benchmark::DoNotOptimize(carve_dry(file, kinds)); });
    }
    state.counters["ratio_to_find"] = carve_seconds / find_seconds;
    state.counters["find_GB/s"] =
        static_cast<double>(state.iterations()) * 1024 * kMiB / find_seconds / 1e9;
    state.counters["carve_GB/s"] =
        static_cast<double>(state.iterations()) * 1024 * kMiB / carve_seconds / 1e9;
}

void BM_carve_four_kinds(benchmark::State& state) {
    carve_against_find(state, {carving::parse_kind("wav"), carving::parse_kind("aiff"),
                               carving::parse_kind("ogg"), carving::parse_kind("png")});
}

void BM_carve_eight_own_kinds(benchmark::State& state) {
    std::vector<carving::CarveKind> kinds;
    for (const char* kind :
         {"heading=WBND,ext=.xwb", "heading=FORM,ext=.iff,end=field:4:4:be:+8",
          "hex=FFD8FFE0,ext=.jpg,end=through:FFD9", "heading=GIF8,ext=.gif,end=through:003B",
          "heading=MThd,ext=.mid", "hex=1A45DFA3,ext=.mkv", "heading=fLaC,ext=.flac",
          "hex=504B0304,ext=.zip,end=fixed:4096"}) {
        kinds.push_back(carving::parse_kind(kind));
    }
    carve_against_find(state, kinds);
}

using test_files::big;
using test_files::bytes_of;
using test_files::little;

// One stream of pages of 16 segments of 255 bytes, the last page ending it.
std::string ogg_stream(std::uint64_t size) {
    std::mt19937_64 random(7);
    std::string stream;
    for (std::uint32_t number = 0; stream.size() < size; ++number) {
        const bool last = stream.size() + 5000 >= size;
        std::string page = "OggS";
        page += '\0';
        page += static_cast<char>(number == 0 ? 2 : last ? 4 : 0);
        page += little(number, 8) + little(1, 4) + little(number, 4) + little(0, 4);
        page += static_cast<char>(16);
        page += std::string(16, '\xFF');
        for (int i = 0; i < 16 * 255; ++i) {
            page += static_cast<char>(random());
        }
        stream += page.replace(22, 4, little(carving::ogg_crc32(bytes_of(page)), 4));
    }
    return stream;
}

std::string png_file(std::uint64_t size) {
    std::string png = "\x89PNG\r\n\x1a\n";
    const auto chunk = [&](const std::string& type, const std::string& body) {
        png +=
            big(body.size(), 4) + type + body + big(carving::png_crc32(bytes_of(type + body)), 4);
    };
    chunk("IHDR", std::string(13, '\1'));
    const std::string body(64 * 1024, 'x');
    while (png.size() < size) {
        chunk("IDAT", body);
    }
    chunk("IEND", "");
    return png;
}

// SOI, the tables and headers of one scan, its entropy-coded data, EOI.
std::string jpeg_file(std::uint64_t size) {
    const auto segment = [](unsigned code, const std::string& body) {
        return std::string{'\xFF', static_cast<char>(code)} + big(body.size() + 2, 2) + body;
    };
    std::string jpeg = "\xFF\xD8" + segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) +
                       segment(0xDB, std::string(65, '\1')) +
                       segment(0xC0, std::string("\x08\0\x10\0\x10\x01\x01\x11\0", 9)) +
                       segment(0xC4, std::string(16, '\0') + '\1' + "a") +
                       segment(0xDA, std::string("\x01\x01\0\0\x3F\0", 6));
    std::mt19937_64 random(11);
    for (unsigned restart = 0; jpeg.size() < size; ++restart) {
        for (int i = 0; i < 64 * 1024; ++i) {
            const auto c = static_cast<char>(random());
            jpeg += c;
            if (c == '\xFF') {
                jpeg += '\0';
            }
        }
        jpeg += '\xFF';
        jpeg += static_cast<char>(0xD0 + restart % 8);
    }
    return jpeg + "\xFF\xD9";
}

using Walk = carving::WalkedEnd (*)(carving::ByteSource&, std::uint64_t);

// Times `walk` from 0 over the source `make_source` gives for each
// iteration; the walk must reach the source's end.
template <typename MakeSource>
void time_walks(benchmark::State& state, std::uint64_t size, const MakeSource& make_source,
                Walk walk) {
    for (auto _ : state) {
        auto source = make_source();
        if (walk(source, 0).length != size) {
            state.SkipWithError("the walk did not reach the end");
            return;
        }
    }
    state.counters["GB/s"] = benchmark::Counter(static_cast<double>(size) / 1e9,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void walk_bench(benchmark::State& state, const std::string& data, Walk walk) {
    time_walks(
        state, data.size(), [&] { return carving::MemorySource(bytes_of(data)); }, walk);
}

void file_walk_bench(benchmark::State& state, const std::string& data, Walk walk) {
    const BenchDataFile file(data.size(), [&](std::span<std::byte> chunk, std::uint64_t offset) {
        std::memcpy(chunk.data(), data.data() + offset, chunk.size());
    });
    const auto descriptor = carving::FileDescriptor::open_for_reading(
        file.path(), carving::AcceptedFiles::regular_files);
    time_walks(
        state, data.size(), [&] { return carving::FileSource(descriptor); }, walk);
}

void BM_walk_ogg(benchmark::State& state) {
    static const std::string data = ogg_stream(256 * kMiB);
    walk_bench(state, data, &carving::test_support::walk_once<carving::ogg_walker>);
}

void BM_walk_png(benchmark::State& state) {
    static const std::string data = png_file(256 * kMiB);
    walk_bench(state, data, &carving::test_support::walk_once<carving::png_walker>);
}

void BM_walk_jpeg(benchmark::State& state) {
    static const std::string data = jpeg_file(256 * kMiB);
    walk_bench(state, data, &carving::test_support::walk_once<carving::jpeg_walker>);
}

// The baseline of walk_jpeg: every FF of the same bytes found by memchr.
void BM_jpeg_memchr(benchmark::State& state) {
    static const std::string data = jpeg_file(256 * kMiB);
    for (auto _ : state) {
        std::size_t found = 0;
        for (const char* at = data.data();
             const void* ff =
                 std::memchr(at, 0xFF, static_cast<std::size_t>(data.data() + data.size() - at));) {
            at = static_cast<const char*>(ff) + 1;
            ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["GB/s"] = benchmark::Counter(static_cast<double>(data.size()) / 1e9,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_walk_jpeg_file(benchmark::State& state) {
    file_walk_bench(state, jpeg_file(256 * kMiB),
                    &carving::test_support::walk_once<carving::jpeg_walker>);
}

void BM_walk_ogg_file(benchmark::State& state) {
    file_walk_bench(state, ogg_stream(256 * kMiB),
                    &carving::test_support::walk_once<carving::ogg_walker>);
}

void BM_walk_png_file(benchmark::State& state) {
    file_walk_bench(state, png_file(256 * kMiB),
                    &carving::test_support::walk_once<carving::png_walker>);
}

}  // namespace

BENCHMARK(BM_carve_four_kinds)
    ->Name("carve/four_kinds")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_carve_eight_own_kinds)
    ->Name("carve/eight_own_kinds")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_walk_ogg)
    ->Name("walk/ogg")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walk_png)
    ->Name("walk/png")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walk_jpeg)
    ->Name("walk/jpeg")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_jpeg_memchr)
    ->Name("walk/jpeg_memchr")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_walk_ogg_file)
    ->Name("walk/ogg_file")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walk_png_file)
    ->Name("walk/png_file")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walk_jpeg_file)
    ->Name("walk/jpeg_file")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
