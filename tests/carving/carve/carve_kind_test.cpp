#include "carving/carve/carve_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_fields.h"
#include "carving/files/error.h"

namespace carving {
namespace {

using test_files::bytes_of;

HeadingPattern heading_of(std::string_view bytes) {
    return HeadingPattern(bytes_of(bytes));
}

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
    EXPECT_EQ(built_in_kind_names(), "wav, avi, webp, aiff, ogg, png, mp3, flac, midi, mp4, mkv");
    EXPECT_EQ(find_format("jpeg"), nullptr);
}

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
        {"heading=RIFF,end=field:4:4:le:+8", SizeFieldEnd{4, 4, false, 1, 8}},
        {"heading=WBND,end=field:0x10:2:be:*2048:-3", SizeFieldEnd{16, 2, true, 2048, -3}},
        {"heading=WBND,end=field:8:8:le", SizeFieldEnd{8, 8, false, 1, 0}},
        // counts of bytes, as the command line's options take them
        {"heading=WBND,end=fixed:64K", FixedEnd{65536}},
        {"heading=WBND,end=field:0x100000000:1:le:*2K:+1M",
         SizeFieldEnd{0x100000000, 1, false, 2048, 1 << 20}},
        {"heading=WBND,end=field:4:4:le:-9223372036854775807",
         SizeFieldEnd{4, 4, false, 1, -9223372036854775807}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_kind(c.text).end, c.end) << c.text;
    }
}

TEST(ParseKind, OwnKindsTakeHeadingTextOrHexCorrectionExtensionAndName) {
    const CarveKind kind = parse_kind("hex=00FF1a2B,correction=$10,ext=.xwb,name=bank");
    EXPECT_EQ(kind.headings, std::vector{heading_of(std::string_view("\0\xFF\x1a\x2b", 4))});
    EXPECT_EQ(kind.correction, 16);
    EXPECT_EQ(kind.extension, ".xwb");
    EXPECT_EQ(kind.name, "bank");
    EXPECT_FALSE(kind.built_in);
    // Windows-1251, as the window's Heading field takes it.
    EXPECT_EQ(parse_kind("heading=Звук").headings, std::vector{heading_of("\xC7\xE2\xF3\xEA")});
    const CarveKind unnamed = parse_kind("heading=WBND,correction=-4");
    EXPECT_EQ(unnamed.extension, ".bin");
    EXPECT_EQ(unnamed.name, "bin");
    EXPECT_EQ(unnamed.correction, -4);
}

TEST(ParseKind, RefusesWhatItCannotReadSayingWhy) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"wma",
         "'wma' is no key=value field (a built-in kind is one of wav, avi, webp, aiff, "
         "ogg, png, mp3, flac, midi, mp4, mkv)"},
        {"", "'' is no key=value field"},
        {"ext=.x", "it names no heading (heading=TEXT or hex=HHHHHHHH)"},
        {"heading=WAV", "the heading 'WAV' is not four characters of Windows-1251"},
        {"heading=WAVES", "the heading 'WAVES' is not four characters"},
        {"hex=0102030", "the heading '0102030' is not four bytes in hex"},
        {"hex=010203", "the heading '010203' is not four bytes in hex"},
        {"heading=WAVE,hex=01020304", "give the heading once"},
        {"heading=WAVE,heading=WAVE", "'heading' is given twice"},
        {"heading=WAVE,size=3", "unknown key 'size'"},
        {"heading=WAVE,correction=1.5", "the correction '1.5' is no integer"},
        {"heading=WAVE,end=fixed:0", "fixed:N needs a length N of at least 1"},
        {"heading=WAVE,end=through:F", "through:HEX needs 1 to 64 bytes in hex"},
        {"heading=WAVE,end=field:4:3:le", "the width is 1, 2, 4 or 8 bytes"},
        {"heading=WAVE,end=field:4:4:me", "the byte order is le or be"},
        {"heading=WAVE,end=field:4:4", "it takes an offset, a width, a byte order"},
        {"heading=WAVE,end=field:4:4:le:*0", "'*0' is none of *TIMES (at least 1)"},
        {"heading=WAVE,end=field:4:4:le:/2", "'/2' is none of *TIMES"},
        {"heading=WAVE,end=field:4:4:le:*2:/2", "'/2' is none of *TIMES"},
        {"heading=WAVE,end=field:4:4:le:*2:*3", "'*3' is a second multiplier"},
        {"heading=WAVE,end=field:4:4:le:+1:+2", "'+2' is a second amount"},
        {"heading=WAVE,end=field:4:4:le:-1:+9", "'+9' is a second amount"},
        {"heading=WAVE,end=field:4:4:le:+8:*2", "'*2' comes after the amount"},
        {"heading=WAVE,end=field:4:4:le:*", "the field's multiplier: '' is no count of bytes"},
        {"heading=WAVE,end=field:4:4:le:+", "the field's amount: '' is no count of bytes"},
        {"heading=WAVE,end=field:-4:4:le", "the field's offset: '-4' is no count of bytes"},
        {"heading=WAVE,end=field:4:4:le:+9223372036854775808",
         "the field's amount: '9223372036854775808' is too large"},
        {"heading=WAVE,end=fixed:18446744073709551615",
         "fixed:N: '18446744073709551615' is too large"},
        {"heading=WAVE,end=fixed:1k", "fixed:N: '1k' is no count of bytes"},
        {"heading=WAVE,name=", "name= is empty"},
        {"heading=WAVE,ext=/../x", "the extension '/../x' holds a path separator"},
        {"heading=WAVE,ext=a/b", "the extension 'a/b' holds a path separator"},
        {"heading=WAVE,end=size", "the end 'size' is none of next, fixed:N"},
    };
    for (const auto& c : cases) {
        try {
            parse_kind(c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const Error& failure) {
            const std::string message = failure.what();
            EXPECT_EQ(message.rfind("The kind '" + std::string(c.text) + "': ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace carving
