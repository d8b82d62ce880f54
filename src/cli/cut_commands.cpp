#include <string>

#include "carving/error.h"
#include "carving/list_file_reader.h"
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
    print_done(carving::cut_piece(request));
}

void run_all(const CutOptions& options, const std::string& list_file) {
    const carving::PositionList list = carving::read_list_file(list_file);
    if (list.count() < 2) {
        throw carving::Error(
            "The list file '" + list_file + "' holds " + std::to_string(list.count()) +
            (list.count() == 1 ? " line" : " lines") + "; a piece needs two neighbouring lines");
    }
    TerminalProgress progress;
    progress.set_maximum(list.count() - 2);
    carving::cut_along_list(list, request_for(options),
                            [&](std::size_t index, const std::string& piece_path) {
                                progress.erase();
                                print_done(piece_path);
                                progress.set_position(index);
                            });
}

}  // namespace command_line
