#include <string>
#include <utility>

#include "carving/error.h"
#include "carving/list_file_reader.h"
#include "carving/piece_batch.h"
#include "carving/piece_cut.h"
#include "carving/position_list.h"
#include "commands.h"
#include "standard_output.h"
#include "terminal_progress.h"

namespace command_line {
namespace {

void print_done(const std::string& piece_path) {
    print_line(piece_path + " ok!");
}

carving::PieceRequest request_for(const CutOptions& options) {
    return {options.data_file, {}, {}, options.prefix, options.extension};
}

}  // namespace

void run_one(const CutOptions& options, const std::string& start_text,
             const std::string& end_text) {
    carving::PieceRequest request = request_for(options);
    request.start_text = start_text;
    request.end_text = end_text;
    print_done(carving::cut_piece(request).path);
}

void run_all(const CutOptions& options, const std::string& list_file) {
    const carving::PositionList list = carving::read_list_file(list_file);
    carving::PieceBatch batch = [&] {
        try {
            return carving::PieceBatch(list);
        } catch (const carving::Error& failure) {
            throw carving::Error("The list file '" + list_file + "': " + failure.what());
        }
    }();
    TerminalProgress progress;
    progress.set_maximum(batch.last_index());
    carving::PieceRequest request = request_for(options);
    while (!batch.done()) {
        carving::PieceBatch::Pair pair = batch.next();
        request.start_text = std::move(pair.start_text);
        request.end_text = std::move(pair.end_text);
        const std::string path = carving::cut_piece(request).path;
        progress.erase();
        print_done(path);
        progress.set_position(pair.index);
    }
}

}  // namespace command_line
