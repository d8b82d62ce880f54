#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "carving/initial_prefix.h"
#include "carving/signature_scan.h"
#include "record_format.h"

namespace command_line {

// Each command does what the window's button of that name does, on the files
// named; a failure throws carving::Error with a message naming the file and
// the reason. Lines go to standard output as UTF-8. The options arrive
// checked: main reads each text once into its value.

struct FindOptions {
    std::string data_file;
    carving::Signature signature{};
    std::int64_t correction = 0;
    std::string list_file;  // empty: no list file is written
    RecordFormat format = RecordFormat::lines;
};

// Prints the position list lines a Find adds, as they are found: correction +
// offset for each occurrence, then the file's size (no line at all for an
// empty file); with a list file, streams them into it as well.
void run_find(const FindOptions& options);

struct CutOptions {
    std::string data_file;
    std::string prefix{carving::kInitialPrefix};
    std::string extension = ".wav";
};

// One: cuts [start_text, end_text) and prints "<piece path> ok!".
void run_one(const CutOptions& options, const std::string& start_text, const std::string& end_text);

// Where a piece of All ends.
enum class PieceEnd {
    next,  // at the next line of the list, as the window cuts
    riff,  // where a RIFF header at the piece's start says its file ends
};

struct AllOptions {
    CutOptions cut;
    std::string list_file;
    PieceEnd end = PieceEnd::next;
    std::optional<std::uint64_t> max_size;  // a longer piece is cut at this length
    bool dry_run = false;                   // report each piece, write nothing
    RecordFormat format = RecordFormat::lines;
};

// All: cuts along the list file's neighbouring lines, printing a record per
// piece; the first failing piece ends the batch.
void run_all(const AllOptions& options);

// LoadList: prints the lines read from the list file.
void run_list(const std::string& list_file);

}  // namespace command_line
