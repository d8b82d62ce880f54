#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "carving/carve/formats/format.h"
#include "carving/carve/own_end_rules.h"
#include "carving/search/heading_pattern.h"

namespace carving {

// The end of a built-in format: its own structure, walked.
struct FormatEnd {
    const Format* format;
    friend bool operator==(const FormatEnd&, const FormatEnd&) = default;
};

// At the next position, as the window's All cuts.
struct NextPositionEnd {
    friend bool operator==(const NextPositionEnd&, const NextPositionEnd&) = default;
};

using KindEnd = std::variant<NextPositionEnd, FormatEnd, SizeFieldEnd, TerminatorEnd, FixedEnd>;

// A kind of embedded file: the headings that mark it, the correction from a
// heading's offset to the piece's start, the extension of its pieces and the
// rule for where a piece ends. A built-in kind keeps only the hits where a
// file of its kind can begin (format_walks.h); a kind of one's own keeps all.
struct CarveKind {
    std::string name;
    std::vector<HeadingPattern> headings;
    std::int64_t correction = 0;
    std::string extension;
    KindEnd end;
    bool built_in = false;
};

// The kind of one --kind value: a built-in format's name (built_in_formats()), or a kind of one's
// own as comma-separated key=value fields:
//   heading=TEXT     four characters, taken as their Windows-1251 bytes
//   hex=HHHHHHHH     or four bytes in hex, any bytes (exactly one of the two)
//   correction=N     an integer text as the window reads it (default 0)
//   ext=.EXT         the pieces' extension (default .bin)
//   name=NAME        the kind's name in records (default: ext without its dot)
//   end=RULE         next (the default), fixed:N, through:HEX, until:HEX, or
//                    field:OFFSET:WIDTH:le|be[:*TIMES][:+PLUS|:-PLUS]
// Throws Error naming the value and what is wrong with it.
CarveKind parse_kind(std::string_view text);
// The same for a kind of one's own only.
CarveKind parse_own_kind(std::string_view text);
// Adds the kinds of one --kind value to `kinds`: "all" is every built-in
// kind, in the registry's order; any other text, parse_kind's one. A
// built-in kind already there is not added again. Throws as parse_kind.
void add_kinds(std::vector<CarveKind>& kinds, std::string_view text);

// The kind carve takes when none is named: the window's initial heading,
// correction and extension ("WAVE", -8, ".wav") with the RIFF end rule.
CarveKind default_kind();

// A kind whose pieces end at the next position, for cutting along a list.
CarveKind next_position_kind();

// The names of the built-in kinds, for messages: "wav, avi, ...".
std::string built_in_kind_names();
// The same, each with what it is, for help: "wav (RIFF WAVE sound), ...".
std::string built_in_kinds_described();

// A short name of the kind's end rule, for records: a format's end name
// (riff, form, ogg, png, mp3, flac, midi, mp4, mkv), field, through,
// until, fixed, next.
std::string_view end_rule_name(const KindEnd& end) noexcept;

}  // namespace carving
