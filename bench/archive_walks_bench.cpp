// The walks that read through a file's data to find its end, over warm
// memory (counter GB/s of the file's bytes):
//
//   walk/gzip   a gzip member of 64 MiB of text, inflated and its CRC-32
//               checked, against zlib inflating the same deflate stream into
//               the same size of buffer and taking the same CRC-32, timed in
//               every iteration (counter ratio_to_inflate: the walk's time
//               over zlib's; inflated_GB/s: the walk's, of the text)
//   walk/pdf    a 256 MiB PDF of random bytes (as compressed streams read)
//               between its header and its "startxref" and "%%EOF"
//   walk/zip_descriptor  a ZIP of one stored 256 MiB entry of random bytes
//               whose size only its data descriptor gives: the walk finds the
//               descriptor by searching the data
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "byte_fields.h"
#include "carving/carve/formats/crc32.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/files/byte_source.h"
#include "walk_once.h"

namespace {

using test_files::bytes_of;
using test_files::little;

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::string random_bytes(std::size_t size) {
    std::mt19937_64 random(0x5A1B);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
    }
    return bytes;
}

// Lines of numbers and words, which deflate shrinks about four times.
std::string text(std::size_t size) {
    static const char* const kWords[] = {"carve", "piece", "heading", "walk", "member", "zlib"};
    std::mt19937 random(7);
    std::string out;
    while (out.size() < size) {
        out += std::to_string(random() % 100000) + ' ' + kWords[random() % 6] + ' ' +
               kWords[random() % 6] + '\n';
    }
    out.resize(size);
    return out;
}

std::string raw_deflate(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// zlib alone: the stream inflated into a 64 KiB buffer, its CRC-32 taken.
std::uint32_t inflate_alone(const std::string& deflated) {
    static Bytef buffer[64 * 1024];
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    uLong crc = crc32(0, Z_NULL, 0);
    for (int status = Z_OK; status == Z_OK;) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        crc = crc32(crc, buffer, static_cast<uInt>(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    return static_cast<std::uint32_t>(crc);
}

double seconds_of(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

using Walk = carving::WalkedEnd (*)(carving::ByteSource&, std::uint64_t);

bool walks_to_end(const std::string& data, Walk walk) {
    carving::MemorySource source(bytes_of(data));
    return walk(source, 0).length == data.size();
}

void rate(benchmark::State& state, std::size_t size) {
    state.counters["GB/s"] = benchmark::Counter(static_cast<double>(size) / 1e9,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_walk_gzip(benchmark::State& state) {
    static const std::string plain = text(64 * kMiB);
    static const std::string deflated = raw_deflate(plain);
    static const std::string gzip = std::string("\x1F\x8B\x08\0\0\0\0\0\0\3", 10) + deflated +
                                    little(carving::png_crc32(bytes_of(plain)), 4) +
                                    little(plain.size(), 4);
    double walked = 0;
    double inflated = 0;
    for (auto _ : state) {
        bool whole = false;
        walked += seconds_of([&] {
            whole = walks_to_end(gzip, &carving::test_support::walk_once<carving::gzip_walker>);
        });
        std::uint32_t crc = 0;
        inflated += seconds_of([&] { crc = inflate_alone(deflated); });
        benchmark::DoNotOptimize(crc);
        if (!whole) {
            state.SkipWithError("the walk did not reach the end");
            return;
        }
    }
    // The walk's own rate, of the bytes it inflates.
    state.counters["ratio_to_inflate"] = walked / inflated;
    state.counters["inflated_GB/s"] =
        static_cast<double>(plain.size()) * static_cast<double>(state.iterations()) / walked / 1e9;
}

void BM_walk_pdf(benchmark::State& state) {
    static const std::string pdf =
        "%PDF-1.7\nxref\n" + random_bytes(256 * kMiB) + "\nstartxref\n9\n%%EOF\n";
    for (auto _ : state) {
        if (!walks_to_end(pdf, &carving::test_support::walk_once<carving::pdf_walker>)) {
            state.SkipWithError("the walk did not reach the end");
            return;
        }
    }
    rate(state, pdf.size());
}

void BM_walk_zip_descriptor(benchmark::State& state) {
    static const std::string zip = [] {
        const std::string data = random_bytes(256 * kMiB);
        const std::string crc = little(carving::png_crc32(bytes_of(data)), 4);
        const std::string sizes = little(data.size(), 4) + little(data.size(), 4);
        const std::string local = "PK\x03\x04" + little(20, 2) + little(8, 2) + little(0, 6) +
                                  std::string(12, '\0') + little(1, 2) + little(0, 2) + "d";
        const std::string central = "PK\x01\x02" + little(20, 2) + little(20, 2) + little(8, 2) +
                                    little(0, 6) + crc + sizes + little(1, 2) + little(0, 12) +
                                    little(0, 4) + "d";
        const std::uint64_t directory = local.size() + data.size() + 16;
        return local + data + "PK\x07\x08" + crc + sizes + central + "PK\x05\x06" + little(0, 4) +
               little(1, 2) + little(1, 2) + little(central.size(), 4) + little(directory, 4) +
               little(0, 2);
    }();
    for (auto _ : state) {
        if (!walks_to_end(zip, &carving::test_support::walk_once<carving::zip_walker>)) {
            state.SkipWithError("the walk did not reach the end");
            return;
        }
    }
    rate(state, zip.size());
}

}  // namespace

BENCHMARK(BM_walk_gzip)
    ->Name("walk/gzip")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walk_pdf)
    ->Name("walk/pdf")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walk_zip_descriptor)
    ->Name("walk/zip_descriptor")
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
