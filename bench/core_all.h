#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "carving/lists/position_list.h"
#include "carving/pieces/piece_batch.h"
#include "carving/pieces/piece_cut.h"
#include "carving/pieces/piece_range.h"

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
