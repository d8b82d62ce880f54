// Find against a plain read of every byte of the same mapping, both timed in
// every iteration of one run, so that the figure to read is their ratio
// (counter ratio_to_read), not a time that depends on the machine's day.
//
//   sparse       1 GiB of random bytes with 1,000 "WAVE": the scan alone
//   adversarial  256 MiB drawn from W, A, V, E: the scan alone
//   dense        64 MiB of 'A' searched for "AAAA": the whole of TForm1::Fin,
//                result rows and position list included, with its memory
//
// and search_file, which reads the file in blocks, against the mapped scan it
// replaced (ratio_to_mapped), and over a 1 TiB sparse file against a file of
// just its data (ratio_to_data).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QLineEdit>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Unit1.h"
#include "bench_data_file.h"
#include "byte_fields.h"
#include "carving/files/file_descriptor.h"
#include "carving/search/signature_scan.h"
#include "carving/search/signature_search.h"
#include "counting_observer.h"
#include "mapped_file.h"
#include "resident_memory.h"
#include "user_dialogs.h"

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

using test_files::signature_of;

enum class Data { sparse, adversarial, dense };

// 1 GiB of random bytes with one "WAVE" at a random place in each thousandth.
std::unique_ptr<BenchDataFile> make_sparse() {
    constexpr std::uint64_t kSize = 1024 * kMiB;
    constexpr std::uint64_t kPlanted = 1000;
    std::mt19937_64 random(0x57415645);
    std::array<std::uint64_t, kPlanted> planted;
    for (std::uint64_t k = 0; k < kPlanted; ++k) {
        const std::uint64_t begin = k * kSize / kPlanted;
        const std::uint64_t end = (k + 1) * kSize / kPlanted;
        planted[k] = begin + random() % (end - begin - 3);
    }
    const carving::Signature wave = signature_of("WAVE");
    return std::make_unique<BenchDataFile>(kSize, [&](std::span<std::byte> chunk, auto offset) {
        for (std::size_t i = 0; i < chunk.size(); i += 8) {
            const std::uint64_t word = random();
            std::memcpy(chunk.data() + i, &word, std::min<std::size_t>(8, chunk.size() - i));
        }
        for (const std::uint64_t at : planted) {
            for (std::uint64_t j = 0; j < wave.size(); ++j) {
                if (at + j >= offset && at + j < offset + chunk.size()) {
                    chunk[at + j - offset] = wave[j];
                }
            }
        }
    });
}

// 256 MiB drawn at random from W, A, V, E: one "WAVE" every 256 bytes on
// average, and a partial match at nearly every byte.
std::unique_ptr<BenchDataFile> make_adversarial() {
    std::mt19937_64 random(0x57415645);
    return std::make_unique<BenchDataFile>(256 * kMiB, [&](std::span<std::byte> chunk, auto) {
        const carving::Signature letters = signature_of("WAVE");
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            if (i % 32 == 0) {
                bits = random();
            }
            chunk[i] = letters[bits & 3];
            bits >>= 2;
        }
    });
}

// 64 MiB of 'A': "AAAA" at every offset but the last three.
std::unique_ptr<BenchDataFile> make_dense() {
    return std::make_unique<BenchDataFile>(64 * kMiB, [](std::span<std::byte> chunk, auto) {
        std::fill(chunk.begin(), chunk.end(), std::byte{'A'});
    });
}

// One data file at a time, made when first asked for: the next kind
// replaces it, so the run never holds more than one on disk and in memory.
const BenchDataFile& data_file(Data kind) {
    static std::unique_ptr<BenchDataFile> file;
    static Data made{};
    if (!file || made != kind) {
        file.reset();
        file = kind == Data::sparse        ? make_sparse()
               : kind == Data::adversarial ? make_adversarial()
                                           : make_dense();
        made = kind;
    }
    return *file;
}

// The baseline: every byte of the mapping read once, 32 bytes at a time,
// with AVX2 where the processor has it.
using Words = std::uint64_t __attribute__((vector_size(32)));

__attribute__((target_clones("avx2", "default"))) std::uint64_t or_of_every_byte(
    std::span<const std::byte> bytes) {
    Words a{}, b{}, c{}, d{};
    const std::byte* p = bytes.data();
    std::size_t i = 0;
    for (; i + 4 * sizeof(Words) <= bytes.size(); i += 4 * sizeof(Words)) {
        Words w0, w1, w2, w3;
        std::memcpy(&w0, p + i, sizeof(Words));
        std::memcpy(&w1, p + i + 32, sizeof(Words));
        std::memcpy(&w2, p + i + 64, sizeof(Words));
        std::memcpy(&w3, p + i + 96, sizeof(Words));
        a |= w0;
        b |= w1;
        c |= w2;
        d |= w3;
    }
    const Words all = a | b | c | d;
    std::uint64_t result = all[0] | all[1] | all[2] | all[3];
    for (; i < bytes.size(); ++i) {
        result |= std::to_integer<std::uint64_t>(p[i]);
    }
    return result;
}

void read_every_byte(std::span<const std::byte> bytes) {
    benchmark::DoNotOptimize(or_of_every_byte(bytes));
}

// Find's scan as search_file runs it, in batches of 4096 hits; search_file
// also sets up its guard against a shrinking file once a batch (a sigsetjmp),
// which is left out here.
std::uint64_t scan_all(std::span<const std::byte> bytes, const carving::Signature& signature) {
    carving::SignatureScanner scanner(bytes, signature);
    std::array<std::uint64_t, 4096> hits;
    std::uint64_t count = 0;
    while (const std::size_t n = scanner.next(hits)) {
        benchmark::DoNotOptimize(hits.data());
        count += n;
    }
    return count;
}

template <typename Work>
double seconds_of(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What each figure is measured against; reported as counters.
struct AgainstRead {
    double read_seconds = 0;
    double seconds = 0;

    template <typename Work>
    void time(benchmark::State& state, std::span<const std::byte> bytes, Work&& work) {
        read_seconds += seconds_of([&] { read_every_byte(bytes); });
        const double s = seconds_of(work);
        seconds += s;
        state.SetIterationTime(s);
    }
    void report(benchmark::State& state, std::uint64_t bytes) const {
        const auto total = static_cast<double>(state.iterations() * bytes);
        state.SetBytesProcessed(static_cast<std::int64_t>(total));
        state.counters["read_GB/s"] = total / read_seconds / 1e9;
        state.counters["ratio_to_read"] = seconds / read_seconds;
    }
};

// What the offset-by-offset comparison finds, for the scan to be held to.
std::uint64_t portable_count(std::span<const std::byte> bytes,
                             const carving::Signature& signature) {
    std::array<std::uint64_t, 4096> hits;
    std::uint64_t count = 0;
    std::size_t position = 0;
    while (const std::size_t n = carving::scan_portable(bytes, signature, position, hits)) {
        count += n;
    }
    return count;
}

void BM_FindScan(benchmark::State& state, Data kind) {
    const auto bytes = data_file(kind).bytes();
    const carving::Signature wave = signature_of("WAVE");
    // Untimed, this also faults every page in: both sides then read a warm
    // mapping.
    const std::uint64_t expected_hits = portable_count(bytes, wave);
    AgainstRead figures;
    std::uint64_t hits = 0;
    for (auto _ : state) {
        figures.time(state, bytes, [&] { hits = scan_all(bytes, wave); });
    }
    if (hits != expected_hits) {
        state.SkipWithError("the scan and the offset-by-offset comparison disagree");
    }
    figures.report(state, bytes.size());
    state.counters["hits"] = static_cast<double>(hits);
}

// search_file, which reads the file block by block, against the mapped scan
// it replaced (a fresh mapping of the whole file, scanned as above), on the
// same warm file in every iteration; ratio_to_mapped is the first's time over
// the second's.
void BM_FindSearchAgainstMapped(benchmark::State& state, Data kind) {
    const BenchDataFile& data = data_file(kind);
    const auto file = carving::FileDescriptor::open_for_reading(
        data.path(), carving::AcceptedFiles::regular_files);
    const carving::Signature wave = signature_of("WAVE");
    const std::uint64_t expected_hits = portable_count(data.bytes(), wave);
    double mapped_seconds = 0;
    double seconds = 0;
    std::uint64_t mapped_hits = 0;
    CountingObserver observer;
    for (auto _ : state) {
        mapped_seconds += seconds_of([&] {
            const auto mapping = MappedFile::map(file, file.size());
            mapped_hits = scan_all(mapping.bytes(), wave);
        });
        observer.hits = 0;
        const double s = seconds_of([&] { carving::search_file(file, wave, 0, observer); });
        seconds += s;
        state.SetIterationTime(s);
    }
    if (observer.hits != expected_hits || mapped_hits != expected_hits) {
        state.SkipWithError("the search and the offset-by-offset comparison disagree");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.bytes().size()));
    state.counters["ratio_to_mapped"] = seconds / mapped_seconds;
    state.counters["hits"] = static_cast<double>(observer.hits);
}

// A file of `size` bytes holding `chunks` of data at `offsets` (all
// zeros elsewhere: holes), in a directory that goes with it.
class SparseFile {
  public:
    SparseFile(std::uint64_t size, const std::vector<std::uint64_t>& offsets,
               const std::string& chunk) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/nareznik_bench_XXXXXX";
        directory_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        path_ = directory_ + "/sparse.bin";
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (const std::uint64_t offset : offsets) {
            ok_ = ::pwrite(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset)) ==
                      static_cast<ssize_t>(chunk.size()) &&
                  ok_;
        }
        ok_ = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::close(fd) == 0 && ok_;
    }
    SparseFile(const SparseFile&) = delete;
    SparseFile& operator=(const SparseFile&) = delete;
    ~SparseFile() {
        ::unlink(path_.c_str());
        ::rmdir(directory_.c_str());
    }
    const std::string& path() const noexcept { return path_; }
    bool ok() const noexcept { return ok_; }

  private:
    std::string directory_;
    std::string path_;
    bool ok_ = true;
};

// search_file over a 1 TiB sparse file holding four 1 MiB stretches of
// random data with a WAVE in each, against search_file over a plain file of
// just those 4 MiB, in the same run: ratio_to_data is the first's time over
// the second's, seconds the first's time.
void BM_FindSparseTebibyte(benchmark::State& state) {
    constexpr std::uint64_t kTiB = std::uint64_t{1} << 40;
    std::string chunk(kMiB, '\0');
    std::mt19937_64 random(0x57415645);
    for (char& c : chunk) {
        c = static_cast<char>(random() | 1);  // no zeros, so that only WAVE is found
    }
    chunk.replace(kMiB / 2, 4, "WAVE");
    const SparseFile sparse(kTiB, {0, kTiB / 3, kTiB / 2 + 12345, kTiB - kMiB}, chunk);
    const SparseFile data(4 * kMiB, {0, kMiB, 2 * kMiB, 3 * kMiB}, chunk);
    if (!sparse.ok() || !data.ok()) {
        state.SkipWithError("this file system holds no sparse file of 1 TiB");
        return;
    }
    const carving::Signature wave = signature_of("WAVE");
    const auto search = [&](const SparseFile& file) {
        CountingObserver observer;
        carving::search_file(carving::FileDescriptor::open_for_reading(
                                 file.path(), carving::AcceptedFiles::regular_files),
                             wave, 0, observer);
        return observer.hits;
    };
    double data_seconds = 0;
    double seconds = 0;
    std::uint64_t hits = 0;
    for (auto _ : state) {
        data_seconds += seconds_of([&] { benchmark::DoNotOptimize(search(data)); });
        const double s = seconds_of([&] { hits = search(sparse); });
        seconds += s;
        state.SetIterationTime(s);
    }
    if (hits != 4) {
        state.SkipWithError("the search of the sparse file missed hits");
    }
    state.counters["ratio_to_data"] = seconds / data_seconds;
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
}

// The window's dialogs, none of which a search opens.
class NoDialogs final : public UserDialogs {
  public:
    std::optional<QString> open_file(QWidget*, const QString&) override { return std::nullopt; }
    std::optional<QString> save_file(QWidget*, const QString&) override { return std::nullopt; }
    void message(QWidget*, const QString&, const QString&) override {}
    void error(QWidget*, const QString&) override {}
};

std::uint64_t peak_resident_bytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// The whole Find of a fresh window: rows, progress and list for every hit.
// bytes_per_hit is the resident memory the rows and the list hold after it;
// peak_bytes_per_hit is the process's peak resident size, Find's own mapping
// of the data included, over what it held before the first window, and
// means that only when this runs first in the process (it is registered
// first).
void BM_FindDenseWindow(benchmark::State& state) {
    const BenchDataFile& file = data_file(Data::dense);
    const QString path = QString::fromStdString(file.path());
    const carving::Signature aaaa = signature_of("AAAA");
    const std::uint64_t expected_hits = file.bytes().size() - 3;
    const std::uint64_t resident_at_start = resident_bytes();
    NoDialogs dialogs;
    AgainstRead figures;
    std::uint64_t held = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>(dialogs);
        form->Edit1->setText(QStringLiteral("AAAA"));
        // The first pass over the data after the last window let go of its
        // memory runs several times slower on a virtual machine, without a
        // page fault; the baseline is the second.
        read_every_byte(file.bytes());
        const std::uint64_t resident_before = resident_bytes();
        figures.time(state, file.bytes(), [&] { form->Fin(path, aaaa, 0); });
        held = resident_bytes() - resident_before;
        if (form->result_rows().size() != expected_hits ||
            form->RichEdit1.count() != expected_hits + 1) {
            state.SkipWithError("Fin missed hits");
            break;
        }
    }
    figures.report(state, file.bytes().size());
    const auto hits = static_cast<double>(expected_hits);
    state.counters["hits"] = hits;
    state.counters["bytes_per_hit"] = static_cast<double>(held) / hits;
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_resident_bytes()) / kMiB;
    state.counters["peak_bytes_per_hit"] =
        static_cast<double>(peak_resident_bytes() - resident_at_start) / hits;
}

void measured(benchmark::internal::Benchmark* bench) {
    bench->UseManualTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

// The dense case first, while the peak resident size is still its own.
BENCHMARK(BM_FindDenseWindow)->Name("find/dense_window")->Apply(measured);
BENCHMARK_CAPTURE(BM_FindScan, sparse, Data::sparse)->Name("find/sparse_scan")->Apply(measured);
BENCHMARK_CAPTURE(BM_FindSearchAgainstMapped, sparse, Data::sparse)
    ->Name("find/sparse_read_against_mapped")
    ->Apply(measured);
BENCHMARK(BM_FindSparseTebibyte)->Name("find/sparse_tebibyte")->Apply(measured);
BENCHMARK_CAPTURE(BM_FindScan, adversarial, Data::adversarial)
    ->Name("find/adversarial_scan")
    ->Apply(measured);
BENCHMARK_CAPTURE(BM_FindSearchAgainstMapped, adversarial, Data::adversarial)
    ->Name("find/adversarial_read_against_mapped")
    ->Apply(measured);

}  // namespace
