#pragma once

#include <string>

namespace command_line {

// Each command does what the window's button of that name does, on the files
// named; a failure throws carving::Error with a message naming the file and
// the reason. Lines go to standard output as UTF-8.

struct FindOptions {
    std::string data_file;
    std::string heading = "WAVE";   // checked by signature_from_heading
    std::string correction = "-8";  // an integer text
    std::string list_file;          // empty: no list file is written
};

// Prints the position list lines a Find adds: correction + offset for each
// occurrence, then the file's size (just "0" for an empty file); with a list
// file, writes them there as well.
void run_find(const FindOptions& options);

struct CutOptions {
    std::string data_file;
    std::string prefix = "./";
    std::string extension = ".wav";
};

// One: cuts [start_text, end_text) and prints "<piece path> ok!".
void run_one(const CutOptions& options, const std::string& start_text, const std::string& end_text);

// All: cuts along the list file's neighbouring lines, printing
// "<piece path> ok!" per piece; the first failing piece ends the batch.
void run_all(const CutOptions& options, const std::string& list_file);

// LoadList: prints the lines read from the list file.
void run_list(const std::string& list_file);

}  // namespace command_line
