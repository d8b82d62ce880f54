// The window's All beside the core's loop (core_all), both cutting the same
// list of the same data file into the same piece files in one run, so that
// the figure to read is the ratio of their times: what the window adds to
// each piece (the address fields, One's status text, the progress bar, a pass
// of the event loop) and its painting once a frame. The window is shown on
// the offscreen platform, so that its painting is paid for as on a screen.
//
//   big_pieces    1,000 pieces of 1 MiB: the copy dominates
//   small_pieces  10,000 pieces of 4 KiB: the window's share per piece shows
//
// Run with TMPDIR on a memory file system (/dev/shm) to keep the disk's
// write-back out of the figure, and --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Unit1.h"
#include "bench_data_file.h"
#include "carving/lists/position_list.h"
#include "carving/pieces/piece_cut.h"
#include "core_all.h"
#include "user_dialogs.h"

namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kDataSize = 1000 * kMiB;

const BenchDataFile& data_file() {
    static const BenchDataFile file(kDataSize, [](std::span<std::byte> chunk, std::uint64_t) {
        std::memset(chunk.data(), '.', chunk.size());
    });
    return file;
}

std::string piece_prefix() {
    return (std::filesystem::path(data_file().path()).parent_path() / "").string();
}

// Starts `piece` bytes apart, then the end of the last piece.
carving::PositionList list_of(std::int64_t pieces, std::int64_t piece) {
    carving::PositionList list;
    for (std::int64_t k = 0; k <= pieces; ++k) {
        list.append_number(k * piece);
    }
    return list;
}

// Chooses the data file in the open dialog; a box means the batch failed.
class BenchDialogs final : public UserDialogs {
  public:
    std::optional<QString> open_file(QWidget*, const QString&) override {
        return QString::fromStdString(data_file().path());
    }
    std::optional<QString> save_file(QWidget*, const QString&) override { return std::nullopt; }
    void message(QWidget*, const QString&, const QString& text) override { box = text; }
    void error(QWidget*, const QString& text) override { box = text; }

    QString box;
};

template <typename Cut>
void time_each(benchmark::State& state, Cut&& cut) {
    cut();  // the pieces exist before timing, whichever side runs first
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        cut();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_CoreAll(benchmark::State& state) {
    const carving::PositionList list = list_of(state.range(0), state.range(1));
    const carving::PieceTarget target{.prefix = piece_prefix(), .extension = ".wav"};
    time_each(state, [&] { core_all(list, data_file().path(), target); });
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1));
}

void BM_WindowAll(benchmark::State& state) {
    BenchDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the window was never shown");
        return;
    }
    form.OpenDialog1.execute();
    form.RichEdit1 = list_of(state.range(0), state.range(1));
    form.Edit5->setText(QString::fromStdString(piece_prefix()));
    time_each(state, [&] { form.Button3->click(); });
    if (form.status_text() != QStringLiteral("Extract complit!")) {
        const std::string why = "All did not end: " + dialogs.box.toStdString();
        state.SkipWithError(why.c_str());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * state.range(1));
}

void cases(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"pieces", "piece_bytes"})->Args({1000, kMiB})->Args({10000, 4096});
    bench->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

BENCHMARK(BM_CoreAll)->Apply(cases);
BENCHMARK(BM_WindowAll)->Apply(cases);

}  // namespace
