#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "carving/carve/carve_kind.h"
#include "carving/carve/kind_positions.h"
#include "carving/pieces/initial_prefix.h"
#include "carving/search/search_threads.h"
#include "carving/search/signature_scan.h"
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
    // When not empty, the positions of these kinds instead of the signature's.
    std::vector<carving::CarveKind> kinds = {};
    carving::SearchThreads threads{carving::default_search_threads()};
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

struct AllOptions {
    CutOptions cut;
    std::string list_file;
    // Whose end rule a piece ends by: by default the next line's, as the
    // window cuts; with --end riff the wav kind's.
    carving::CarveKind end = carving::next_position_kind();
    std::optional<std::uint64_t> max_size;  // a longer piece is cut at this length
    bool dry_run = false;                   // report each piece, write nothing
    RecordFormat format = RecordFormat::lines;
};

// All: cuts along the list file's neighbouring lines, printing a record per
// piece; the first failing piece ends the batch.
void run_all(const AllOptions& options);

struct CarveOptions {
    std::string data_file;
    std::vector<carving::CarveKind> kinds;  // at least one
    std::string prefix{carving::kInitialPrefix};
    carving::KindSearch search;
    std::optional<std::uint64_t> min_size;
    std::optional<std::uint64_t> max_size;
    bool skip_existing = false;
    bool dry_run = false;
    bool hash = false;
    bool keep_broken = false;  // write pieces whose structure does not check out too
    bool by_kind = false;      // each kind's pieces in a folder of its name under the prefix
    RecordFormat format = RecordFormat::lines;
    std::string list_file;  // empty: no list file is written
    carving::SearchThreads threads{carving::default_search_threads()};
};

// Carve: finds the positions of every kind in one pass over the data file,
// then cuts a piece at each, ending where its kind's rule says; prints a
// record per piece. Nothing found is no failure: a notice on standard error.
void run_carve(const CarveOptions& options);

// find --kind: the positions of the kinds, merged, then the size line.
void run_find_kinds(const FindOptions& options);

// LoadList: prints the lines read from the list file.
void run_list(const std::string& list_file);

}  // namespace command_line
