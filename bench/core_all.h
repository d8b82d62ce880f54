#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "carving/piece_batch.h"
#include "carving/piece_cut.h"
#include "carving/piece_range.h"
#include "carving/position_list.h"

// All as the core alone cuts it, the command line's way: one walk of the
// list, every piece from the one data file opened for the batch.
inline void core_all(const carving::PositionList& list, const std::string& data_file,
                     const carving::PieceTarget& target) {
    const carving::FileDescriptor data = carving::open_data_file(data_file);
    const carving::PieceCutter cutter(data, target);
    carving::PieceBatch(list).run([&](const carving::PieceBatch::Pair& pair) {
        const carving::PieceCut cut =
            cutter.cut(carving::read_piece_range(pair.start_text, pair.end_text));
        benchmark::DoNotOptimize(cut.path.data());
    });
}
