#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "position_list.h"

namespace carving {

// The copy goes through one buffer of this size, whatever the piece's length.
inline constexpr std::size_t kPieceBufferSize = 65536;

// One range of the data file to be cut, with its addresses as typed, so that
// a bad address is reported in the words the user wrote.
struct PieceRequest {
    std::string data_file;   // the current data file (a path in local bytes)
    std::string start_text;  // Adress 1 as typed, e.g. "100" or "$64"
    std::string end_text;    // Adress 2 as typed
    std::string prefix;      // "Extract as", used as typed: "./" or "d:\\out"
    std::string extension;   // e.g. ".wav"
    // When not empty, the list file the pieces are cut along: a piece path
    // that names it is refused as one naming the data file is.
    std::string list_file = {};
};

// What cut_piece did.
struct PieceCut {
    std::string path;            // piece_path(request)
    std::uint64_t bytes_copied;  // less than range_length where the data file ends first
    std::uint64_t range_length;  // Adress 2 - Adress 1
};

// The piece path: prefix + Adress 1 text + extension, nothing added between
// ("d:\\out", "100", ".wav" give "d:\\out100.wav").
std::string piece_path(const PieceRequest& request);

// Copies bytes [Adress 1, Adress 2) of the data file into the piece file at
// piece_path(request). The data file (a regular file or a block device) is
// only read; the piece file is created, or emptied and overwritten without a
// question. The copy ends early where the data file does: Adress 1 at or past
// its end gives an empty piece, Adress 2 past its end a piece up to the end.
//
// Throws Error, and then creates, empties or writes no file, when an address
// is no integer text, Adress 1 is negative, Adress 2 lies before Adress 1,
// the data file cannot be opened or is no regular file or block device, or
// the piece path names the data file itself, the list file, or anything but
// a regular file (a symbolic link is not followed). A file step failing later
// (a full disk) throws Error naming the step, the file and the system's
// reason; the piece file then holds what was written up to that step.
PieceCut cut_piece(const PieceRequest& request);

// Called after each piece with the index i of its first line and its path.
using PieceDone = std::function<void(std::size_t index, const std::string& path)>;

// All: for each pair of neighbouring lines i, i + 1 of the list, in order,
// cuts the piece with Adress 1 = line i and Adress 2 = line i + 1 and the
// request's data file, prefix and extension (its address texts are ignored),
// walking a PieceBatch: fewer than two lines throw its Error before anything
// is cut. A piece that fails ends the batch with its Error, and the pieces
// already cut stay.
void cut_along_list(const PositionList& list, PieceRequest request, const PieceDone& piece_done);

}  // namespace carving
