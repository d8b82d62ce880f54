#include "carving/carve/own_end_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_fields.h"

namespace carving {
namespace {

using test_files::bytes_of;

// "head" at 4, a piece starting at 2 (correction -2): the bytes of the piece's
// header from 2 on are "..head", then 0x10 0x00 (16 little-endian, 4096 big).
const std::string kData = std::string("xx..head") + '\x10' + '\0' + "body;;end;;rest";

TEST(OwnEndRules, ASizeFieldGivesValueTimesMultiplierPlusAmount) {
    MemorySource source(bytes_of(kData));
    const PieceAt piece{2, 4};
    const struct {
        SizeFieldEnd field;
        std::optional<std::uint64_t> length;
        const char* problem;
    } cases[] = {
        {{6, 2, false, 1, 0}, 16, ""},
        {{6, 1, false, 1, -10}, 6, ""},
        {{6, 1, false, 1, -11}, {}, "that ends before its heading does"},
        {{6, 2, false, 1, 8}, {}, "its length (24) reaches past the end of the file"},
        {{6, 2, true, 1, 0}, {}, "its length (4096) reaches past"},
        {{6, 1, false, 0x8000000000000000, 0}, {}, "a length beyond 64 bits"},
        {{6, 1, false, 1, -17}, {}, "outside 0 to 2^64 - 1"},
        {{30, 4, false, 1, 0}, {}, "its size field lies past the end of the file"},
        {{7, 1, false, 3, 0}, {}, "ends before its heading"},
    };
    for (const auto& c : cases) {
        const WalkedEnd end = size_field_end(source, piece, c.field);
        EXPECT_EQ(end.length, c.length) << c.problem;
        EXPECT_EQ(end.structure, Structure::unchecked);
        EXPECT_NE(end.problem.find(c.problem), std::string::npos) << end.problem;
    }
}

TEST(OwnEndRules, AFixedLengthMustFitInTheFile) {
    MemorySource source(bytes_of(kData));
    EXPECT_EQ(fixed_end(source, {2, 4}, {10}).length, 10u);
    EXPECT_EQ(fixed_end(source, {2, 4}, {kData.size() - 2}).length, kData.size() - 2);
    EXPECT_FALSE(fixed_end(source, {2, 4}, {kData.size() - 1}).length);
}

TEST(OwnEndRules, ATerminatorEndsThePieceWithOrWithoutItselfWithinTheMostAllowed) {
    MemorySource source(bytes_of(kData));
    const struct {
        TerminatorEnd rule;
        PieceAt piece;
        std::optional<std::uint64_t> most;
        std::optional<std::uint64_t> length;
    } cases[] = {
        {{{std::byte{';'}, std::byte{';'}}, true}, {2, 4}, {}, 14},
        {{{std::byte{';'}, std::byte{';'}}, false}, {2, 4}, {}, 12},
        {{{std::byte{';'}, std::byte{';'}}, true}, {2, 4}, 14, 14},
        {{{std::byte{';'}, std::byte{';'}}, true}, {2, 4}, 13, {}},
        // Only after the heading: "head" itself holds no terminator.
        {{{std::byte{'h'}}, true}, {2, 4}, {}, {}},
        {{{std::byte{'z'}}, true}, {2, 4}, {}, {}},
    };
    for (const auto& c : cases) {
        TerminatorSearch search(c.rule);
        EXPECT_EQ(search.end(source, c.piece, c.most).length, c.length);
    }
}

TEST(OwnEndRules, ATerminatorSearchAnswersLaterPiecesFromWhatItFound) {
    MemorySource source(bytes_of(kData));
    TerminatorSearch search({{std::byte{';'}, std::byte{';'}}, true});
    EXPECT_EQ(search.end(source, {2, 4}, {}).length, 14u);
    EXPECT_EQ(search.end(source, {10, 10}, {}).length, 6u);
    // Past the first terminator the next one is looked for afresh.
    EXPECT_EQ(search.end(source, {14, 14}, {}).length, 7u);
    EXPECT_FALSE(search.end(source, {20, 20}, {}).length);
}

}  // namespace
}  // namespace carving
