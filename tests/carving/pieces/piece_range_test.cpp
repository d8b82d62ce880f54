/*
 * Checks that read_piece_range turns two typed addresses into a PieceRange whose bounds, length
 * and name follow the input, and that it refuses malformed, negative or reversed addresses with a
 * message naming the field. It also checks that extension_fault refuses only extensions that hold
 * a path separator.
 */
#include "carving/pieces/piece_range.h"

#include <gtest/gtest.h>

#include <string>

#include "list_file_test_support.h"

namespace carving {
namespace {

using test_support::error_message_of;

// "$64" reads as 100, so a '$' prefix gives a hexadecimal value, and spaces before the start's
// digits are accepted.
TEST(PieceRangeTest, ReadsBothAddressesAndKeepsTheStartAsTyped) {
    struct Case {
        const char* start;
        const char* end;
        std::uint64_t from;
        std::uint64_t to;
    };
    // The 500 to 500 case shows that an empty range is accepted with length zero, and the last
    // case reaches the largest signed 64-bit value.
    for (const Case& c : {Case{"100", "65637", 100, 65'637}, Case{"$64", "110", 100, 110},
                          Case{"  7", "9", 7, 9}, Case{"500", "500", 500, 500},
                          Case{"0", "9223372036854775807", 0, 9'223'372'036'854'775'807}}) {
        SCOPED_TRACE(c.start);
        const PieceRange range = read_piece_range(c.start, c.end);
        EXPECT_EQ(range.start, c.from);
        EXPECT_EQ(range.end, c.to);
        EXPECT_EQ(range.length(), c.to - c.from);
        // The name keeps the start field exactly as typed, with its spaces or '$', not the parsed
        // number.
        EXPECT_EQ(range.name, c.start);
    }
}

TEST(PieceRangeTest, RefusesWhatOneRefusesNamingTheField) {
    struct Case {
        const char* start;
        const char* end;
        const char* message;
    };
    for (const Case& c : {
             // Inner spaces and an empty field are refused as not integers. "$FFFFFFFF" is
             // reported as -1, so the hexadecimal value is taken as signed and then refused as
             // lying before the file's start; an end below the start is refused naming both
             // fields.
             Case{"12x", "20", "Adress 1: '12x' is not a valid integer value"},
             Case{"", "20", "Adress 1: '' is not a valid integer value"},
             Case{"10", "2 0", "Adress 2: '2 0' is not a valid integer value"},
             Case{"-5", "20", "Adress 1 (-5) lies before the start of the file"},
             Case{"$FFFFFFFF", "20", "Adress 1 (-1) lies before the start of the file"},
             Case{"100", "50", "Adress 2 (50) lies before Adress 1 (100)"},
         }) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(error_message_of([&] { read_piece_range(c.start, c.end); }), c.message);
    }
}

TEST(PieceRangeTest, AnExtensionThatHoldsAPathSeparatorIsRefused) {
    // Dots, several dots, an empty extension and a leading dash all pass; only a separator is
    // refused.
    for (const char* taken : {".wav", "", ".tar.gz", "..", "-x"}) {
        EXPECT_EQ(extension_fault(taken), std::nullopt) << taken;
    }
    const auto refusal = [](const std::string& extension) {
        return "the extension '" + extension +
               "' holds a path separator, which would lead a piece out of its prefix's folder";
    };
    for (const char* refused : {"/../../escaped", ".wav/", "a/b"}) {
        EXPECT_EQ(extension_fault(refused), refusal(refused));
    }
    // On Windows a backslash separates folders as a slash does.
#ifdef _WIN32
    EXPECT_EQ(extension_fault("\\..\\x"), refusal("\\..\\x"));
#else
    // Elsewhere a backslash is an ordinary byte of a name, so the same text passes.
    EXPECT_EQ(extension_fault("\\..\\x"), std::nullopt);
#endif
}

}  // namespace
}  // namespace carving
