#pragma once

#include <cstdint>
#include <string>

#include "carving/search/signature_scan.h"
#include "commands.h"
#include "record_format.h"

namespace command_line {

// Each option's text read into its value, once, when the command line is
// parsed. A text that is no such value throws carving::Error with a message
// that quotes it; the parser puts the option's name in front.

// The signature a Heading names, as the window reads it.
carving::Signature read_heading(const std::string& text);
// An integer text: the correction.
std::int64_t read_integer(const std::string& text);
// An integer text that is not negative: --max-size.
std::uint64_t read_size(const std::string& text);
// A count of bytes on a large image: an integer text that is not negative,
// or beyond its 32-bit range a decimal or "0x" hexadecimal number up to 2^63 - 1.
std::uint64_t read_byte_count(const std::string& text);
// A read_byte_count of at least 1: --align.
std::uint64_t read_alignment(const std::string& text);
RecordFormat read_format(const std::string& text);
// --end: next, or riff for the wav kind's end.
carving::CarveKind read_piece_end(const std::string& text);

}  // namespace command_line
