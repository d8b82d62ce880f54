/*
 * Checks that the list reader turns plain text and RTF into the same lines however its input is
 * split. Table rows of ListFileCase run through ReadsTheLines, which reads each byte string whole
 * with read_list_bytes and again through a ListFileParser fed in slices, then compares the lines.
 * RefusedListCase rows expect one Error message from every slice size. The remaining tests go
 * through read_list_file: a file spanning many blocks, inputs that fail with a message naming file
 * and reason, and reference rich-edit lists that are also saved with write_list_file and read
 * again.
 */
#include "carving/lists/list_file_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "carving/lists/list_file_writer.h"
#include "carving/lists/list_line_limit.h"
#include "list_file_test_support.h"
#include "richedit_lists.h"
#include "system_words.h"
#include "test_files.h"

namespace carving {
namespace {

using namespace std::string_literals;
using test_support::error_message_of;
using test_support::lines_of;
using test_support::ScratchDirectory;

// One row of a reader table. name labels the gtest instance, bytes is the whole input and lines
// the expected result. bytes is a std::string so that rows built with the s suffix can hold NUL
// bytes.
struct ListFileCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// Prints the name alone. Without it, gtest would dump a row's bytes, and some rows hold a million
// braces.
void PrintTo(const ListFileCase& c, std::ostream* out) {
    *out << c.name;
}

class ListFileReaderTest : public ::testing::TestWithParam<ListFileCase> {};

// Feeds bytes to one parser in consecutive slices of piece bytes and then finishes it, so state
// carried between feed calls is tested. The last slice may be shorter: with piece 7, "100\r\n500"
// goes in as "100\r\n50" and then "0". piece must not be zero, or i never advances.
PositionList read_in_pieces(std::string_view bytes, std::size_t piece) {
    ListFileParser parser;
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
        parser.feed(bytes.substr(i, piece));
    }
    return parser.finish();
}

TEST_P(ListFileReaderTest, ReadsTheLines) {
    const auto& c = GetParam();
    EXPECT_EQ(lines_of(read_list_bytes(c.bytes)), c.lines);
    // Pieces of one byte split every token, escape and CR LF pair; pieces of
    // seven split them at varying places.
    EXPECT_EQ(lines_of(read_in_pieces(c.bytes, 1)), c.lines) << "fed a byte at a time";
    EXPECT_EQ(lines_of(read_in_pieces(c.bytes, 7)), c.lines) << "fed seven bytes at a time";
}

// Raw strings keep RTF readable; writers end their lines with CR LF.
std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Each LF gets a CR put before it, so "a\nb" becomes "a\r\nb".
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    // Reserving the full size first spares the repeated regrowth when building inputs of a million
    // braces.
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// What a rich-edit control on a Russian Windows writes (the program's own
// format of old).
const std::string kRichEdit = crlf(
    R"({\rtf1\ansi\ansicpg1251\deff0\deflang1049{\fonttbl{\f0\fnil\fcharset204 MS Sans Serif;}}
\viewkind4\uc1\pard\f0\fs16 100\par
500\par
\'d4\'e0\'e9\'eb\par
}
)");

// WordPad on a Western Windows: Cyrillic in a font of the Russian character set.
const std::string kWordPad = crlf(
    R"({\rtf1\ansi\ansicpg1252\deff0\nouicompat\deflang1033{\fonttbl{\f0\fnil\fcharset0 Calibri;}{\f1\fnil\fcharset204 Calibri;}}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1 
\pard\sa200\sl276\slmult1\f0\fs22\lang9 100\par
\f1\lang1049\'d4\'e0\'e9\'eb\f0\lang9\par
-8\par
{\pict{\*\picprop}\wmetafile8\picw529\pich529\picwgoal300\pichgoal300 
0100090000034e00000000002500000000000400000003010800050000000b0200000000050000
000c02150015000300000000001e000400000007010400
}900\par
}
)");

const std::string kLibreOffice = crlf(
    R"({\rtf1\ansi\deff4\adeflang1025
{\fonttbl{\f0\froman\fprq2\fcharset0 Times New Roman;}{\f1\froman\fprq2\fcharset2 Symbol;}{\f2\fswiss\fprq2\fcharset0 Arial;}{\f3\froman\fprq2\fcharset0 Liberation Serif{\*\falt Times New Roman};}{\f4\fswiss\fprq2\fcharset0 Liberation Sans{\*\falt Arial};}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red0\green0\blue128;}
{\stylesheet{\s0\snext0\rtlch\af5\afs24\alang1081\ltrch\hich\af3\loch\ql\widctlpar\hyphpar0\ltrpar\cf0\f3\fs24\lang1049\kerning1\dbch\af6\langfe2052 Normal;}
{\s15\sbasedon0\snext16\rtlch\af5\afs28\ltrch\hich\af4\loch\sb240\sa120\keepn\f4\fs28\dbch\af6 Heading;}
}{\*\generator LibreOffice/7.3.7.2$Linux_X86_64 LibreOffice_project/30$Build-2}{\info{\creatim\yr2024\mo3\dy5\hr10\min12}{\revtim\yr2024\mo3\dy5\hr10\min13}{\printim\yr0\mo0\dy0\hr0\min0}}{\*\userprops}\deftab709
\hyphauto1\viewscale100\formshade\paperh16838\paperw11906\margl1134\margr1134\margt1134\margb1134\sectd\sbknone\sftnnar\saftnnrlc\sectunlocked1\pgwsxn11906\pghsxn16838\marglsxn1134\margrsxn1134\margtsxn1134\margbsxn1134\ftnbj\ftnstart1\ftnrstcont\ftnnar\aenddoc\aftnrstcont\aftnstart1\aftnnrlc
{\*\ftnsep\chftnsep}\pgndec\pard\plain \s0\rtlch\af5\afs24\alang1081\ltrch\hich\af3\loch\ql\widctlpar\hyphpar0\ltrpar\cf0\f3\fs24\lang1049\kerning1\dbch\af6\langfe2052{\loch
100}
\par \pard\plain \s0\rtlch\af5\afs24\alang1081\ltrch\hich\af3\loch\ql\widctlpar\hyphpar0\ltrpar\cf0\f3\fs24\lang1049\kerning1\dbch\af6\langfe2052{\loch
\u1060\'3f\u1072\'3f\u1081\'3f\u1083\'3f}
\par }
)");

// pandoc -s -t rtf: LF line ends and a raw '?' after each \uN.
const std::string kPandoc =
    R"({\rtf1\ansi\deff0{\fonttbl{\f0 \fswiss Helvetica;}{\f1 \fmodern Courier;}}
{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}
\widowctrl\hyphauto

{\pard \ql \f0 \sa180 \li0 \fi0 100\par}
{\pard \ql \f0 \sa180 \li0 \fi0 \u1060?\u1072?\u1081?\u1083?\par}
}
)";

// Word: runs in groups, the Cyrillic one in a font of the Russian character
// set, a hyperlink field, and large ignorable destinations at the end.
const std::string kWord = crlf(
    R"({\rtf1\adeflang1025\ansi\ansicpg1252\uc1\adeff31507\deff0\stshfdbch31505\stshfloch31506\stshfhich31506\stshfbi31507\deflang1033\deflangfe1033\themelang1033\themelangfe0\themelangcs0{\fonttbl{\f0\fbidi \froman\fcharset0\fprq2{\*\panose 02020603050405020304}Times New Roman;}{\f40\fbidi \froman\fcharset204\fprq2 Times New Roman Cyr;}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;}{\*\defchp \fs22\loch\af31506\hich\af31506\dbch\af31505 }{\*\defpap \ql \li0\ri0\sa200\sl276\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 }
{\stylesheet{\ql \li0\ri0\sa200\sl276\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \fs22\lang1033\langfe1033\cgrid\langnp1033\langfenp1033 \snext0 \sqformat \spriority0 Normal;}{\*\cs10 \additive \ssemihidden \sunhideused \spriority1 Default Paragraph Font;}}
{\*\rsidtbl \rsid1717\rsid9343}{\*\mmathPr\mmathFont34\mbrkBin0\mbrkBinSub0\msmallFrac0\mdispDef1\mlMargin0\mrMargin0\mdefJc1\mwrapIndent1440\mintLim0\mnaryLim1}{\info{\author User}{\operator User}{\creatim\yr2024\mo3\dy5\hr10\min20}{\version2}{\edmins1}{\nofpages1}{\vern49279}}{\*\xmlnstbl {\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}
\paperw11906\paperh16838\margl1701\margr850\margt1134\margb1134\gutter0\ltrsect
{\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang {\pntxta .}}
\pard\plain \ltrpar\ql \li0\ri0\sa200\sl276\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0\pararsid9343 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \fs22\lang1033\langfe1033\cgrid\langnp1033\langfenp1033 {\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid9343 100}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid9343 
\par }{\rtlch\fcs1 \af31507 \ltrch\fcs0 \f40\lang1049\langfe1033\langnp1049\insrsid9343\charrsid9343 \'d4\'e0\'e9\'eb}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid9343 
\par }{\field{\*\fldinst {\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid9343  HYPERLINK "http://example.com/" }}{\fldrslt {\rtlch\fcs1 \af31507 \ltrch\fcs0 \cs15\ul\cf2\insrsid9343 700}}}\sectd \ltrsect\linex0\endnhere\sectlinegrid360\sectdefaultcl\sftnbj {\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid9343 
\par }{\*\themedata 504b030414000600080000002100e9de0fbfff0000001c020000130000005b436f6e74656e745f54797065735d2e786d6cac91cb4ec3301045f748fc83e52d4a}
{\*\datastore 01050000020000001800000057006f00720064002e0044006f00630075006d0065006e0074002e0031003200}}
)");

// A million groups are opened and never closed, with the text 1 innermost. The expected single
// line shows that neither this depth nor the missing closing braces stops the reader or loses the
// text.
const std::string kMillionOpenBraces = "{\\rtf1 " + repeated("{", 1'000'000) + "1";

// Input that does not start with exactly {\rtf1, optionally after a UTF-8 byte order mark, is
// plain text. Each CR, LF or CR LF ends a line, and a final break adds no empty line. Bytes are
// read as Windows-1251 unless a byte order mark comes first, and the expectation maps byte 0x98 to
// U+FFFD. In MixedBreaksAndEmptyLines, "\r\n" is one break but "\n\r" is two, so after "4" come
// "", "", "5", "", "6".
INSTANTIATE_TEST_SUITE_P(
    PlainText, ListFileReaderTest,
    ::testing::Values(
        ListFileCase{"CrLf", "100\r\n500\r\n900\r\n", {"100", "500", "900"}},
        ListFileCase{"LfWithoutFinalBreak", "100\n-8", {"100", "-8"}},
        ListFileCase{"Cr", "100\r500\r", {"100", "500"}},
        ListFileCase{"MixedBreaksAndEmptyLines",
                     "1\r\n2\n3\r4\n\r\n\n5\n\r6",
                     {"1", "2", "3", "4", "", "", "5", "", "6"}},
        ListFileCase{"EmptyLineBeforeTheFinalBreak", "1\r\n\r\n", {"1", ""}},
        ListFileCase{"OnlyABreak", "\r\n", {""}}, ListFileCase{"Empty", "", {}},
        ListFileCase{"Windows1251", "\xD4\xE0\xE9\xEB 7\r\n\x98z", {"Файл 7", "\uFFFDz"}},
        ListFileCase{
            "Utf8AfterByteOrderMark", "\xEF\xBB\xBF\xD0\xA4\xD0\xB0\r\n-8\n", {"Фа", "-8"}},
        ListFileCase{"MalformedUtf8AfterByteOrderMark",
                     "\xEF\xBB\xBF"
                     "a\xC3\n\xD0",
                     {"a\uFFFD", "\uFFFD"}},
        ListFileCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF", {}},
        ListFileCase{"BlankBeforeTheRtfSignature", " {\\rtf1 x}", {" {\\rtf1 x}"}},
        ListFileCase{"ShortOfTheRtfSignature", "{\\rt", {"{\\rt"}},
        ListFileCase{"SignatureInCapitals", "{\\RTF1 1\\par}", {"{\\RTF1 1\\par}"}}),
    [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Rtf, ListFileReaderTest,
    ::testing::Values(
        ListFileCase{"EmptyDocument", "{\\rtf1}", {}},
        ListFileCase{"Paragraphs", "{\\rtf1 100\\par 500\\par}", {"100", "500"}},
        ListFileCase{"UnterminatedLastParagraph", "{\\rtf1 100\\par 500}", {"100", "500"}},
        // A rich-text control closes its text with one mark more: an empty
        // line ended by the last mark is no line.
        ListFileCase{"EmptyLastParagraph", "{\\rtf1 100\\par\\par}", {"100"}},
        ListFileCase{"OnlyAParagraphMark", "{\\rtf1\\par}", {}},
        ListFileCase{
            "EmptyLinesBeforeTheClosingMark", "{\\rtf1 100\\par\\par\\par\\par}", {"100", "", ""}},
        ListFileCase{
            "OtherLineEnds", "{\\rtf1 a\\line b\\sect c\\\r\nd\\\ne}", {"a", "b", "c", "d", "e"}},
        ListFileCase{
            "RawBreaksAreNoText", "{\\rtf1 1\r\n00\\par\r\n5\n00\\par\r\n}", {"100", "500"}},
        ListFileCase{"ControlWordDelimiters", "{\\rtf1\\b1 x\\b0y\\fs-20 z\\i  w\\par}", {"xyz w"}},
        ListFileCase{"EscapesAndSymbols",
                     "{\\rtf1 \\{a\\}\\\\b\\tab c\\~d\\-e\\_f\\emdash\\lquote\t\\par}",
                     {"{a}\\b\tc\u00A0de\u2011f\u2014\u2018\t"}},
        ListFileCase{"HexInWindows1251WhenNoCodePageIsNamed",
                     "{\\rtf1 \\'d4\\'E0\\'e9\\'eb\\par}",
                     {"Файл"}},
        ListFileCase{
            "HexInAnsiCodePage1252", "{\\rtf1\\ansi\\ansicpg1252 \\'e0\\'80\\par}", {"à€"}},
        ListFileCase{"HexInTheCharacterSetOfTheFont",
                     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 "
                     "Arial;}{\\f1\\fcharset204 Arial CYR;}}"
                     "\\'e0\\f1\\'e0{\\f0\\'e0}\\'e0\\plain\\'e0\\par}",
                     {"\u00E0\u0430\u00E0\u0430\u00E0"}},
        ListFileCase{"RawBytesInTheCodePage", "{\\rtf1 \xD4\xE0\\par}", {"Фа"}},
        ListFileCase{"RawUtf8AfterByteOrderMark",
                     "\xEF\xBB\xBF{\\rtf1 \xD0\xA4\xD0\\'e0\xD0\\par}",
                     {"Ф\uFFFDа\uFFFD"}},
        ListFileCase{
            "UnicodeWithFallback", "{\\rtf1 \\u1060?\\u1072\\'e0\\u-1279?x\\par}", {"Фа\uFB01x"}},
        ListFileCase{"FallbackCountIsScopedByGroups",
                     "{\\rtf1\\uc2\\u1060\\'d4\\'d4x{\\uc0\\u1072 y}\\u1073??z\\par}",
                     {"Фxаyбz"}},
        ListFileCase{"FallbackCountsControlsAsOneAndStopsAtABrace",
                     "{\\rtf1\\uc2\\u1060\\emdash\\'d4x\\u1072{y}\\u1073\\bin2 }}\\'e1z\\par}",
                     {"Фxаyбz"}},
        ListFileCase{"SurrogatePairs",
                     "{\\rtf1 \\u-10179?\\u-8704?|\\u-10179?x\\u-8704?\\par}",
                     {"\U0001F600|\uFFFDx\uFFFD"}},
        ListFileCase{"DestinationsWithoutBodyText",
                     "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                     "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
                     "{\\*\\generator G;}{\\header H\\par}{\\footerl F\\par}{\\*\\unknown U\\par}"
                     "{\\pict\\wmetafile8 0100ff}1\\par{\\footnote N\\par}"
                     "{\\pntext\\'b7\\tab}2\\par}",
                     {"1", "2"}},
        ListFileCase{"FieldShowsItsResult",
                     "{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"x\"}}{\\fldrslt{700}}}\\par"
                     "{\\field{\\fldinst PAGE}{\\fldrslt 3}}\\par}",
                     {"700", "3"}},
        ListFileCase{
            "BinaryDataMayHoldBraces", "{\\rtf1 1\\par{\\pict\\bin6 }{\\}\\\\}2\\par}", {"1", "2"}},
        ListFileCase{"NestedGroups", "{\\rtf1{{{1}}0}{{0}\\par}{{{{5}}}}00\\par}", {"100", "500"}},
        ListFileCase{"LineBreakCharactersEndTheLine",
                     "{\\rtf1 1\\u10?\\par 2\\'0a3\\'0d4\\'0D\\'0a5\\u13?\\u10?6\\'0d\\par 7}",
                     {"1", "", "2", "3", "4", "5", "6", "", "7"}},
        ListFileCase{
            "NulIsDropped", "{\\rtf1 1\\u0?0\\'000\\par\\u0?\\par 2\\par\\'00}", {"100", "", "2"}},
        ListFileCase{"LineBreakCharactersInUtf8",
                     "\xEF\xBB\xBF{\\rtf1 \xD0\xA4\\'0a\xD0\xA4\\u0?\\u13?\xD0\xA4}",
                     {"Ф", "Ф", "Ф"}},
        ListFileCase{"NothingAfterTheDocument", "{\\rtf1 1\\par}\r\n\0after\\par"s, {"1"}},
        ListFileCase{
            "CutShortInText", "{\\rtf1{\\fonttbl{\\f0 Arial;}}1\\par 2\\par 3", {"1", "2", "3"}},
        ListFileCase{"CutShortInAControlWord", "{\\rtf1 1\\par 2\\par", {"1", "2"}},
        ListFileCase{"CutShortInADestination", "{\\rtf1 1\\par{\\*\\generator Ri", {"1"}},
        ListFileCase{"CutShortInAHexEscape", "{\\rtf1 1\\par 2\\'d", {"1", "2"}},
        ListFileCase{"AMillionOpenBraces", kMillionOpenBraces, {"1"}},
        ListFileCase{"AMillionNestedGroups",
                     "{\\rtf1 " + repeated("{", 1'000'000) + "{\\*\\x}1" +
                         repeated("}", 1'000'000) + "00\\par}",
                     {"100"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Documents as other programs save them. Each must give just its paragraphs' text: pictures, field
// instructions, tables and trailing data destinations are dropped, while a field's shown result is
// kept.
INSTANTIATE_TEST_SUITE_P(
    OtherWriters, ListFileReaderTest,
    ::testing::Values(ListFileCase{"RichEdit", kRichEdit, {"100", "500", "Файл"}},
                      ListFileCase{"WordPad", kWordPad, {"100", "Файл", "-8", "900"}},
                      ListFileCase{"LibreOffice", kLibreOffice, {"100", "Файл"}},
                      ListFileCase{"Pandoc", kPandoc, {"100", "Файл"}},
                      ListFileCase{"Word", kWord, {"100", "Файл", "700"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Lines at the limit of what an address field holds, counted in UTF-16 code
// units, and lines one unit beyond it.
const std::string kLongest(32767, '7');
// 32765 units of '7' plus one character outside the Basic Multilingual Plane, which takes two
// UTF-16 units, make exactly 32767 units but 32769 UTF-8 bytes. A limit counted in bytes would
// refuse this line.
const std::string kEmojiAtTheEnd = std::string(32765, '7') + "\U0001F600";

// Every row holds lines of exactly 32767 units. PlainUtf8 has 32767 Cyrillic letters, at two UTF-8
// bytes each, so 65534 bytes still pass. RtfLinesEndedByCharacters shows that the \'0d\'0a pair
// ending a line adds nothing to that line's length.
INSTANTIATE_TEST_SUITE_P(
    LongestLines, ListFileReaderTest,
    ::testing::Values(
        ListFileCase{"PlainText", "1\n" + kLongest + "\n2", {"1", kLongest, "2"}},
        ListFileCase{"PlainUtf8", "\xEF\xBB\xBF" + repeated("Ф", 32767), {repeated("Ф", 32767)}},
        ListFileCase{
            "PlainUtf8WithAPairOfUnits", "\xEF\xBB\xBF" + kEmojiAtTheEnd, {kEmojiAtTheEnd}},
        ListFileCase{"Rtf", "{\\rtf1 1\\par " + kLongest + "\\par}", {"1", kLongest}},
        ListFileCase{"RtfWithAPairOfUnits",
                     "{\\rtf1 " + std::string(32765, '7') + "\\u-10179?\\u-8704?}",
                     {kEmojiAtTheEnd}},
        ListFileCase{"RtfLinesEndedByCharacters",
                     "{\\rtf1 " + kLongest + "\\'0d\\'0a" + kLongest + "}",
                     {kLongest, kLongest}}),
    [](const auto& row) { return std::string(row.param.name); });

// A row whose bytes must fail to read. message is the Error text expected, which names the
// offending line by its number counted from 1.
struct RefusedListCase {
    const char* name;
    std::string bytes;
    std::string message;
};

void PrintTo(const RefusedListCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedListTest : public ::testing::TestWithParam<RefusedListCase> {};

TEST_P(RefusedListTest, NamesTheLine) {
    const auto& c = GetParam();
    // Slice sizes are the whole input, one byte and seven bytes. The same message from each shows
    // that line numbers and unit counts survive any split, including a split inside a multi-byte
    // character or an escape.
    for (const std::size_t piece : {c.bytes.size(), std::size_t{1}, std::size_t{7}}) {
        EXPECT_EQ(error_message_of([&] { read_in_pieces(c.bytes, piece); }), c.message)
            << "fed " << piece << " bytes at a time";
    }
}

const std::string kTooLong = "line 2 is longer than 32767 characters";

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedListTest,
    ::testing::Values(
        RefusedListCase{"PlainText", "1\r\n" + kLongest + "7\r\n2", kTooLong},
        RefusedListCase{"PlainTextCutShort", "1\r" + kLongest + "7", kTooLong},
        RefusedListCase{"PlainUtf8", "\xEF\xBB\xBF\n" + repeated("Ф", 32768) + "\n", kTooLong},
        RefusedListCase{"PlainUtf8WithAPairOfUnits", "\xEF\xBB\xBF\n7" + kEmojiAtTheEnd, kTooLong},
        RefusedListCase{"Rtf", "{\\rtf1 1\\line " + kLongest + "7\\par}", kTooLong},
        RefusedListCase{"RtfWithAPairOfUnits",
                        "{\\rtf1 1\\par 7" + std::string(32765, '7') + "\\u-10179?\\u-8704?}",
                        kTooLong},
        RefusedListCase{"RtfInUtf8",
                        "\xEF\xBB\xBF{\\rtf1 1\\par " + repeated("\xD0\xA4", 32768) + "}",
                        kTooLong},
        RefusedListCase{"RtfOfEscapes", "{\\rtf1 1\\par " + repeated("\\'d4", 32768) + "\\par}",
                        kTooLong},
        RefusedListCase{"NulInPlainText", "1\n2\0"s, "line 2 holds a NUL byte"},
        RefusedListCase{"NulInPlainUtf8", "\xEF\xBB\xBF\0"s, "line 1 holds a NUL byte"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ListFileReader, RefusesALineBeforeHoldingMoreOfIt) {
    // A data file chosen by mistake has no line breaks or NUL bytes early on:
    // the reading fails within the first bytes beyond the limit, not at the end.
    const std::string endless(200'000, '7');
    // Each head sets the mode: plain text, UTF-8, RTF, or RTF after a byte order mark. Then
    // 200,000 digits arrive in a single feed call, and that call itself must throw ListLineError,
    // before finish is ever reached.
    for (const std::string head : {"", "\xEF\xBB\xBF", "{\\rtf1 ", "\xEF\xBB\xBF{\\rtf1 "}) {
        ListFileParser parser;
        parser.feed(head);
        EXPECT_THROW(parser.feed(endless), ListLineError) << head;
    }
}

TEST(ListFileReader, ReadsAFileOfManyBlocks) {
    ScratchDirectory scratch;
    const std::string path = scratch.path("list.txt");
    std::vector<std::string> expected;
    {
        std::ofstream out(path, std::ios::binary);
        // The CR LF after the second line straddles the first two 64 KiB blocks.
        expected.push_back(std::string(32767, 'x'));
        out << expected.back() << "\r\n";
        expected.push_back(std::string(65535 - 32769, 'y'));
        out << expected.back() << "\r\n";
        // 200,000 short lines carry the file across many more blocks; each holds i * 7 as decimal
        // text.
        for (int i = 0; i < 200'000; ++i) {
            expected.push_back(std::to_string(i * 7));
            out << expected.back() << "\r\n";
        }
    }
    EXPECT_EQ(lines_of(read_list_file(path)), expected);
}

TEST(ListFileReader, ReportsTheFileAndTheReason) {
    ScratchDirectory scratch;
    const std::string missing = scratch.path("missing.rtf");
    // missing_file_reason supplies the system's wording for a file that does not exist, so the
    // expectation holds on each platform.
    EXPECT_EQ(error_message_of([&] { read_list_file(missing); }),
              "Cannot open '" + missing + "': " + test_files::missing_file_reason());
    const std::string data = scratch.path("data.bin");
    test_files::write_file(data, "RIFF\x24\0\0\0WAVE"s);
    EXPECT_EQ(error_message_of([&] { read_list_file(data); }),
              "'" + data + "' is no list file: line 1 holds a NUL byte");
    const std::string long_line = scratch.path("long.rtf");
    test_files::write_file(long_line, "{\\rtf1 1\\par 2\\par " + std::string(100'000, '7'));
    EXPECT_EQ(error_message_of([&] { read_list_file(long_line); }),
              "'" + long_line + "' is no list file: line 3 is longer than 32767 characters");
    // The same failure that error_message_of caught as Error is thrown as ListLineError.
    EXPECT_THROW(read_list_file(long_line), ListLineError);
    // path("") names the scratch directory itself, which must be refused as no regular file.
    const std::string directory = scratch.path("");
    EXPECT_EQ(error_message_of([&] { read_list_file(directory); }),
              "Cannot open '" + directory + "': it is a directory, not a regular file");
}

class RichEditListTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RichEditListTest, ReadsAsTheControlShowsIt) {
    // The parameter names a reference rich-edit list; richedit_list_lines gives the lines the
    // control shows for it.
    const std::vector<std::string> lines = test_files::richedit_list_lines(GetParam());
    EXPECT_EQ(lines_of(read_list_file(test_files::richedit_list(GetParam(), ".rtf").string())),
              lines);
    // Saved by this program, the same lines read back as they were.
    ScratchDirectory scratch;
    // Saving the expected lines and reading them back ties the writer to the same reference.
    write_list_file(scratch.path("saved.rtf"), test_support::list_of(lines));
    EXPECT_EQ(lines_of(read_list_file(scratch.path("saved.rtf"))), lines);
}

// Each instance is named after its reference list.
INSTANTIATE_TEST_SUITE_P(Files, RichEditListTest, ::testing::ValuesIn(test_files::kRichEditLists),
                         [](const auto& row) { return std::string(row.param); });

}  // namespace
}  // namespace carving
