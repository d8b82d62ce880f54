#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "carving/carve/own_end_rules.h"
#include "carving/search/signature_scan.h"
#include "commands.h"
#include "record_format.h"

namespace command_line {

// Each option's text read into its value, once, when the command line is
// parsed. A text that is no such value throws carving::Error with a message
// that quotes it; the parser puts the option's name in front.

// The signature a Heading names, as the window reads it.
carving::Signature read_heading(const std::string& text);
// An integer text, as the window's Correction field takes it: --correction.
std::int64_t read_integer(const std::string& text);
// A count of bytes or an offset (carving::parse_byte_count): --from, --to,
// --min-size.
std::uint64_t read_byte_count(const std::string& text);
// A read_byte_count of at least 1: --align.
std::uint64_t read_alignment(const std::string& text);
// A read_byte_count of at least 1: --max-size.
std::uint64_t read_max_size(const std::string& text);
// Decimal digits, 1 to carving::kMostSearchThreads: --threads.
unsigned read_threads(const std::string& text);
// An extension that keeps a piece in its prefix's folder: --ext.
std::string read_extension(const std::string& text);
RecordFormat read_format(const std::string& text);
// The limit --max-size sets, named as the option in what is said of a piece.
std::optional<carving::SizeLimit> max_size_limit(std::optional<std::uint64_t> max_size);
// --end: next, or riff for the wav kind's end.
carving::CarveKind read_piece_end(const std::string& text);

// Refuses a search of no offset at all: --to at or before --from.
void check_search_range(std::uint64_t from, std::optional<std::uint64_t> to);
// Refuses sizes that no piece can meet: --min-size past --max-size.
void check_piece_sizes(std::optional<std::uint64_t> min_size,
                       std::optional<std::uint64_t> max_size);

}  // namespace command_line
