/*
 * Checks parse_kind, which turns a --kind text into a CarveKind: either the name of a built-in
 * format or comma-separated key=value fields for an own kind. Built-in kinds are checked against
 * the format registry and its help texts, own kinds against each form of heading, end, size and
 * correction. Every refused text must throw Error, whose message starts with "The kind '<text>': "
 * and holds the reason.
 */
#include "carving/carve/carve_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_fields.h"
#include "carving/files/error.h"
#include "size_formulas.h"

namespace carving {
namespace {

using test_files::be;
using test_files::bytes_of;
using test_files::field_end;
using test_files::le;

// Builds an expected heading from raw bytes, exact in every place and in letter case.
HeadingPattern heading_of(std::string_view bytes) {
    return HeadingPattern(bytes_of(bytes));
}

// aiff carries two headings, AIFF and AIFC, and default_kind matches the window's first field
// texts: heading WAVE, correction -8, extension .wav.
TEST(ParseKind, BuiltInKindsCarryTheirHeadingsCorrectionsAndWalks) {
    const CarveKind aiff = parse_kind("aiff");
    EXPECT_EQ(aiff.headings, (std::vector{heading_of("AIFF"), heading_of("AIFC")}));
    EXPECT_EQ(aiff.correction, -8);
    EXPECT_EQ(aiff.extension, ".aiff");
    EXPECT_EQ(aiff.end, KindEnd(FormatEnd{find_format("aiff")}));
    EXPECT_EQ(end_rule_name(aiff.end), "form");
    EXPECT_TRUE(aiff.built_in);
    EXPECT_EQ(parse_kind("png").headings, std::vector{heading_of("\x89PNG")});
    EXPECT_EQ(parse_kind("ogg").correction, 0);
    EXPECT_EQ(parse_kind("avi").headings, std::vector{heading_of("AVI ")});
    const CarveKind initial = default_kind();
    EXPECT_EQ(initial.headings, std::vector{heading_of("WAVE")});
    EXPECT_EQ(initial.correction, -8);
    EXPECT_EQ(initial.extension, ".wav");
    EXPECT_EQ(initial.end, KindEnd(FormatEnd{find_format("wav")}));
    EXPECT_EQ(end_rule_name(initial.end), "riff");
}

// Every kind the registry holds is a --kind name, named and ended as its
// format says, and the help lists it.
TEST(ParseKind, EveryRegisteredFormatIsAKind) {
    // Walks the registry itself, so each format there is checked; the help text must hold "name
    // (summary)" for each one.
    for (const Format* format : built_in_formats()) {
        const std::string name(format->name);
        const CarveKind kind = parse_kind(name);
        EXPECT_EQ(kind.name, name);
        EXPECT_EQ(kind.extension, "." + name);
        EXPECT_EQ(kind.headings.size(), format->headings.size()) << name;
        EXPECT_EQ(end_rule_name(kind.end), format->end_name);
        EXPECT_NE(built_in_kinds_described().find(name + " (" + std::string(format->summary) + ")"),
                  std::string::npos);
    }
    // The names come in registry order, not sorted; the refusal of "wma" below quotes this same
    // list.
    EXPECT_EQ(built_in_kind_names(),
              "wav, avi, webp, aiff, ogg, png, jpeg, gif, bmp, tiff, zip, 7z, gzip, pdf, sqlite, "
              "mp3, flac, midi, mp4, mkv");
    // A format is found by its own name only: jpeg, not jpg.
    EXPECT_EQ(find_format("jpg"), nullptr);
}

// Each end form is checked against the KindEnd it must yield; fixed:0x800 shows that hex counts
// are read, giving 2048.
TEST(ParseKind, OwnKindsTakeEveryEndForm) {
    const struct {
        const char* text;
        KindEnd end;
    } cases[] = {
        {"heading=WBND", NextPositionEnd{}},
        {"heading=WBND,end=next", NextPositionEnd{}},
        {"heading=WBND,end=fixed:0x800", FixedEnd{2048}},
        {"heading=WBND,end=through:FFd9", TerminatorEnd{{std::byte{0xFF}, std::byte{0xD9}}, true}},
        {"heading=WBND,end=until:00", TerminatorEnd{{std::byte{0}}, false}},
        {"heading=WBND,end=last:2525454F46",
         LastEnd{{std::byte{'%'}, std::byte{'%'}, std::byte{'E'}, std::byte{'O'}, std::byte{'F'}}}},
        // Size formulas: today's colons before * + -, and without them.
        {"heading=RIFF,end=field:4:4:le:+8", field_end(le(4, 4), 1, 8)},
        {"heading=RIFF,end=field:4:4:le+8", field_end(le(4, 4), 1, 8)},
        {"heading=WBND,end=field:0x10:2:be:*2048:-3", field_end(be(16, 2), 2048, -3)},
        {"heading=WBND,end=field:8:8:le", field_end(le(8, 8))},
        {"heading=WBND,end=field:16:2:be*field:28:4:be",
         SizeFieldEnd{{{1, {be(16, 2), be(28, 4)}, false}}}},
        {"heading=WBND,end=field:4:4:le+2*field:8:2:be*3-1K",
         SizeFieldEnd{{{1, {le(4, 4)}, false}, {6, {be(8, 2)}, false}, {1024, {}, true}}}},
        {"heading=WBND,end=field:4:4:le:+8:*2", field_end(le(4, 4), 1, 16)},
        // counts of bytes, as the command line's options take them
        {"heading=WBND,end=fixed:64K", FixedEnd{65536}},
        {"heading=WBND,end=field:0x100000000:1:le:*2K:+1M",
         field_end(le(0x100000000, 1), 2048, 1 << 20)},
        {"heading=WBND,end=field:4:4:le:-9223372036854775807",
         field_end(le(4, 4), 1, -9223372036854775807)},
    };
    // Traced: field:4:4:le:+8:*2 gives multiplier 1 and addend 16, since the *2 binds to the 8 as
    // in ordinary precedence; field:4:4:le+2*field:8:2:be*3-1K gives the terms 1 times le(4,4), 6
    // times be(8,2) (2 times 3) and 1024, the last flagged true as the one subtracted.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_kind(c.text).end, c.end) << c.text;
    }
}

// Hex digits are taken in either case, and $ marks a hexadecimal correction, so $10 is 16.
TEST(ParseKind, OwnKindsTakeHeadingTextOrHexCorrectionExtensionAndName) {
    const CarveKind kind = parse_kind("hex=00FF1a2B,correction=$10,ext=.xwb,name=bank");
    EXPECT_EQ(kind.headings, std::vector{heading_of(std::string_view("\0\xFF\x1a\x2b", 4))});
    EXPECT_EQ(kind.correction, 16);
    EXPECT_EQ(kind.extension, ".xwb");
    EXPECT_EQ(kind.name, "bank");
    EXPECT_FALSE(kind.built_in);
    // Windows-1251, as the window's Heading field takes it.
    EXPECT_EQ(parse_kind("heading=Звук").headings, std::vector{heading_of("\xC7\xE2\xF3\xEA")});
    // With neither ext nor name given, the kind falls back to .bin and bin.
    const CarveKind unnamed = parse_kind("heading=WBND,correction=-4");
    EXPECT_EQ(unnamed.extension, ".bin");
    EXPECT_EQ(unnamed.name, "bin");
    EXPECT_EQ(unnamed.correction, -4);
}

// A heading of 1 to 16 characters or bytes, any byte for ??, letters in
// either case with case=any.
TEST(ParseKind, OwnKindsTakeHeadingsOfEveryForm) {
    // Marks each listed place as taking any byte; the bytes written there are zero placeholders.
    const auto any_at = [](std::string_view bytes, std::initializer_list<std::size_t> places) {
        HeadingPattern heading = heading_of(bytes);
        for (const std::size_t k : places) {
            heading.take_any_byte_at(k);
        }
        return heading;
    };
    const auto either_case = [](HeadingPattern heading) {
        heading.take_either_letter_case();
        return heading;
    };
    const struct {
        const char* text;
        HeadingPattern heading;
    } cases[] = {
        {"heading=B", heading_of("B")},
        {"heading=BM", heading_of("BM")},
        {"heading=SQLite format 3", heading_of("SQLite format 3")},
        {"heading=Звук и тишина!!", heading_of("\xC7\xE2\xF3\xEA \xE8 \xF2\xE8\xF8\xE8\xED\xE0!!")},
        {"hex=FF", heading_of("\xFF")},
        {"hex=53514C69746520666F726D617420330a", heading_of("SQLite format 3\n")},
        {"hex=FFD8FF??", any_at(std::string_view("\xFF\xD8\xFF\0", 4), {3})},
        {"hex=??????", any_at(std::string_view("\0\0\0", 3), {0, 1, 2})},
        {"heading=RIFF,case=any", either_case(heading_of("RIFF"))},
        {"heading=<html,case=any", either_case(heading_of("<html"))},
        {"hex=52??4646,case=any", either_case(any_at(std::string_view("R\0FF", 4), {1}))},
        {"heading=RIFF,case=exact", heading_of("RIFF")},
    };
    // Each text must give exactly one heading.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_kind(c.text).headings, std::vector{c.heading}) << c.text;
    }
    // case=any makes "<html" take "<HtMl", and nothing but the case differs.
    const HeadingPattern html = parse_kind("heading=<html,case=any").headings.front();
    // Case folding is for letters alone: 0x1C differs from '<' only in the bit that tells ASCII
    // letter cases apart, and 0xCC differs from 'L' only in the top bit, so both must fail to
    // match.
    EXPECT_TRUE(html.stands_at(bytes_of("<HtMl").data()));
    EXPECT_FALSE(html.stands_at(bytes_of("<Htm\xCC").data()));
    EXPECT_FALSE(html.stands_at(bytes_of("\x1CHTML").data()));
}

// K counts 1024 bytes and 0x marks a hex number, so max=64K is 65536 and min=0x20 is 32; left out,
// either bound is nullopt, and the built-in wav sets no minimum.
TEST(ParseKind, OwnKindsTakeTheirLargestAndSmallestSize) {
    const CarveKind kind = parse_kind("heading=WBND,max=64K,min=0x20");
    EXPECT_EQ(kind.max_size, 65536u);
    EXPECT_EQ(kind.min_size, 32u);
    EXPECT_EQ(parse_kind("heading=WBND").max_size, std::nullopt);
    EXPECT_EQ(parse_kind("wav").min_size, std::nullopt);
}

// Reasons are matched as substrings, so some cases give only part of the message. "SQLite format
// 3\\0" is 17 characters, the escaped backslash and the 0 counting as two; a hex of 17 bytes and
// an odd 7-digit hex are refused alike; a lowercase k is refused though K is taken;
// +9223372036854775808 is one past the largest int64, while -9223372036854775807 was taken above.
TEST(ParseKind, RefusesWhatItCannotReadSayingWhy) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"wma",
         "'wma' is no key=value field (a built-in kind is one of wav, avi, webp, aiff, "
         "ogg, png, jpeg, gif, bmp, tiff, zip, 7z, gzip, pdf, sqlite, mp3, flac, midi, mp4, mkv)"},
        {"", "'' is no key=value field"},
        {"ext=.x", "it names no heading (heading=TEXT or hex=HEX)"},
        {"heading=", "the heading '' is not 1 to 16 characters"},
        {"heading=SQLite format 3\\0", "the heading 'SQLite format 3\\0' is not 1 to 16"},
        {"heading=WAVä", "the heading 'WAVä' holds a character outside Windows-1251"},
        {"hex=0102030", "the heading '0102030' is not 1 to 16 bytes in hex"},
        {"hex=", "the heading '' is not 1 to 16 bytes in hex"},
        {"hex=000102030405060708090A0B0C0D0E0F10", "is not 1 to 16 bytes in hex"},
        {"hex=FF?D", "the heading 'FF?D' is not 1 to 16 bytes in hex, two digits or ?? each"},
        {"hex=F??F", "the heading 'F??F' is not 1 to 16 bytes in hex"},
        {"heading=WAVE,hex=01020304", "give the heading once"},
        {"heading=WAVE,heading=WAVE", "'heading' is given twice"},
        {"heading=WAVE,size=3", "unknown key 'size'"},
        {"heading=WAVE,case=upper", "case=upper is neither case=any nor case=exact"},
        {"heading=WAVE,max=0", "max=0 would cut every piece to nothing"},
        {"heading=WAVE,max=1k", "max=N: '1k' is no count of bytes"},
        {"heading=WAVE,min=-1", "min=N: '-1' is no count of bytes"},
        {"heading=WAVE,min=2K,max=1K", "min=2048 is past max=1024"},
        {"heading=WAVE,correction=1.5", "the correction '1.5' is no integer"},
        {"heading=WAVE,end=fixed:0", "fixed:N needs a length N of at least 1"},
        {"heading=WAVE,end=through:F", "through:HEX needs 1 to 64 bytes in hex"},
        {"heading=WAVE,end=last:", "last:HEX needs 1 to 64 bytes in hex"},
        {"heading=WAVE,end=last:??", "last:HEX needs 1 to 64 bytes in hex"},
        {"heading=WAVE,end=field:4:3:le", "the width is 1, 2, 4 or 8 bytes"},
        {"heading=WAVE,end=field:4:4:me", "the byte order is le or be"},
        {"heading=WAVE,end=field:4:4", "a field is field:OFFSET:WIDTH:le|be"},
        {"heading=WAVE,end=field:4", "a field is field:OFFSET:WIDTH:le|be"},
        {"heading=WAVE,end=field:4:4:le:/2", "':/2' is none of *, + or - and a number or"},
        {"heading=WAVE,end=field:4:4:le*2/2", "'2/2' is no count of bytes"},
        {"heading=WAVE,end=field:4:4:le:", "':' is none of *, + or -"},
        {"heading=WAVE,end=field:4:4:le:*", "the size formula lacks a number or field at its end"},
        {"heading=WAVE,end=field:4:4:le+-8", "lacks a number or field before '-8'"},
        {"heading=WAVE,end=field:4:4:le+field:", "the field's offset: '' is no count"},
        {"heading=WAVE,end=field:-4:4:le", "the field's offset: '' is no count of bytes"},
        {"heading=WAVE,end=field:4:4:le:+9223372036854775808",
         "'9223372036854775808' is too large"},
        {"heading=WAVE,end=field:4:4:le*4T*4T*4T", "the size formula's numbers multiply beyond 64"},
        {"heading=WAVE,end=fixed:18446744073709551615",
         "fixed:N: '18446744073709551615' is too large"},
        {"heading=WAVE,end=fixed:1k", "fixed:N: '1k' is no count of bytes"},
        {"heading=WAVE,name=", "name= is empty"},
        {"heading=WAVE,ext=/../x", "the extension '/../x' holds a path separator"},
        {"heading=WAVE,ext=a/b", "the extension 'a/b' holds a path separator"},
        {"heading=WAVE,end=size",
         "the end 'size' is none of next, fixed:N, through:HEX, "
         "until:HEX, last:HEX, field:"},
    };
    for (const auto& c : cases) {
        // Only Error is caught: any other exception escapes and fails the test.
        try {
            parse_kind(c.text);
            // Reached only when parse_kind returned instead of throwing.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const Error& failure) {
            const std::string message = failure.what();
            // rfind from position 0 checks that the message starts with the kind's quoted text.
            EXPECT_EQ(message.rfind("The kind '" + std::string(c.text) + "': ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace carving
