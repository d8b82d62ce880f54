#include "record_format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "captured_output.h"

namespace command_line {
namespace {

using test_support::printed;

struct Rendering {
    std::string_view bytes;
    std::string_view text;
};

TEST(RecordFormat, ATsvFieldNeverBreaksItsRow) {
    const Rendering cases[] = {
        {"", ""},
        {"plain.wav", "plain.wav"},
        {"a\\b\tc\nd\re", "a\\\\b\\tc\\nd\\re"},
        {"Файл \"1\"", "Файл \"1\""},
        {"\xFF\x01", "\xFF\x01"},
    };
    for (const Rendering& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(printed([&] { append_tsv_field(StandardOutput::get(), c.bytes); }), c.text);
    }
}

// Valid UTF-8 stays as it is; every other byte becomes \udcXX.
TEST(RecordFormat, AJsonStringIsValidWhateverTheBytes) {
    const Rendering cases[] = {
        {"", R"("")"},
        {"plain.wav", R"("plain.wav")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\n\t\r", R"("\n\t\r")"},
        {"\x01\x1F\x7F", "\"\\u0001\\u001f\x7F\""},
        {"Файл 😀", R"("Файл 😀")"},
        {"\xFF", R"("\udcff")"},
        {"\xC0\x80", R"("\udcc0\udc80")"},               // an overlong NUL
        {"\xED\xA0\x80", R"("\udced\udca0\udc80")"},     // a surrogate
        {"a\xE2\x82", R"("a\udce2\udc82")"},             // cut short
        {"\xE2\x82\xE2\x82\xAC", R"("\udce2\udc82€")"},  // then a whole one
    };
    for (const Rendering& c : cases) {
        SCOPED_TRACE(std::string(c.bytes));
        EXPECT_EQ(printed([&] { append_json_string(StandardOutput::get(), c.bytes); }), c.text);
    }
}

// A field without a value is empty in TSV and null in JSON; after a failure
// the error stands in TSV's result column and beside the result in JSON.
TEST(RecordFormat, RecordFieldsMakeARowOrAnObject) {
    const struct {
        RecordFormat format;
        std::string_view error;
        std::string_view record;
    } cases[] = {
        {RecordFormat::tsv, "", "a\\tb\t\t-7\t\tok!\n"},
        {RecordFormat::tsv, "no room", "a\\tb\t\t-7\t\tno room\n"},
        {RecordFormat::jsonl, "",
         R"({"path":"a\tb","reason":null,"start":-7,"end":null,"result":"ok!"})"
         "\n"},
        {RecordFormat::jsonl, "no room",
         R"({"path":"a\tb","reason":null,"start":-7,"end":null,"result":"ok!","error":"no room"})"
         "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(printed([&] {
                      RecordFields fields(StandardOutput::get(), c.format);
                      fields.text("path", "a\tb");
                      fields.text("reason", std::nullopt);
                      fields.number("start", -7);
                      fields.number("end", std::nullopt);
                      fields.end_with_result("ok!", c.error);
                  }),
                  c.record);
    }
}

}  // namespace
}  // namespace command_line
