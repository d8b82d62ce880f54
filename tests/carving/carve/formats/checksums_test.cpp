/*
 * Checks the CRC-32 variants and SHA-256 against known check values. It also checks that a running
 * value passed as a second argument continues a CRC, so data split into parts gives the same
 * result. A shortcut for runs of zero bytes must match byte-by-byte CRCs. SHA-256 digests must not
 * depend on how the input is split across calls to add.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "byte_fields.h"
#include "carving/carve/formats/crc32.h"
#include "carving/carve/sha256.h"

namespace carving {
namespace {

using test_files::bytes_of;

TEST(Crc32, MatchesTheCheckValuesOfBothVariants) {
    // "123456789" is the usual CRC check string, and 0xCBF43926 is the standard CRC-32 check
    // value.
    EXPECT_EQ(png_crc32(bytes_of("123456789")), 0xCBF43926u);
    // CRC-32/POSIX checks as 0x765E7680 with its final XOR; Ogg has none.
    EXPECT_EQ(ogg_crc32(bytes_of("123456789")), ~0x765E7680u);
    // Zero bytes leave the CRC at 0, as the start and final XOR cancel out.
    EXPECT_EQ(png_crc32(bytes_of("")), 0u);
    EXPECT_EQ(png_crc32(bytes_of("IEND")), 0xAE426082u);
}

// Feeds the CRC of the prefix as the starting value for the suffix. Cuts of 0 and 1000 make one
// part empty.
TEST(Crc32, GivesTheSameInAnyNumberOfParts) {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        // The i / 13 term keeps the bytes from repeating every few positions, so a wrong split can
        // show.
        text.push_back(static_cast<char>(i * 7 + i / 13));
    }
    for (const std::size_t cut : {0, 1, 7, 8, 9, 500, 999, 1000}) {
        const std::string_view all(text);
        EXPECT_EQ(png_crc32(bytes_of(all.substr(cut)), png_crc32(bytes_of(all.substr(0, cut)))),
                  png_crc32(bytes_of(all)));
        EXPECT_EQ(ogg_crc32(bytes_of(all.substr(cut)), ogg_crc32(bytes_of(all.substr(0, cut)))),
                  ogg_crc32(bytes_of(all)));
    }
}

TEST(Crc32, TakesZerosAllAtOnceAsTheyWouldBeTakenOneByOne) {
    // One MiB plus 3 bytes, so the largest count is not a power of two.
    const std::string zeros((std::size_t{1} << 20) + 3, '\0');
    const std::uint32_t after_text = png_crc32(bytes_of("IDAT"));
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8},
                                    std::size_t{4096}, zeros.size()}) {
        const std::string_view part(zeros.data(), count);
        EXPECT_EQ(png_crc32_of_zeros(count), png_crc32(bytes_of(part))) << count;
        // Continuing from the CRC of "IDAT" matches a zero run inside a PNG chunk after its type.
        EXPECT_EQ(png_crc32_of_zeros(count, after_text), png_crc32(bytes_of(part), after_text))
            << count;
    }
}

// Hashes `text` in pieces of `part` bytes. The last piece may be shorter, and empty text adds
// nothing.
std::string sha256_in_parts(std::string_view text, std::size_t part) {
    Sha256 hash;
    for (std::size_t at = 0; at < text.size(); at += part) {
        hash.add(bytes_of(text.substr(at, part)));
    }
    return hash.hex_digest();
}

TEST(Sha256, MatchesTheStandardsTestVectorsInAnyParts) {
    const std::string million(1000000, 'a');
    const struct {
        std::string_view text;
        std::string_view digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // 63, 64 and 65 fall on each side of SHA-256's 64-byte block. 1 and 1000000 give one byte
        // at a time and all at once.
        for (const std::size_t part : {1, 3, 63, 64, 65, 1000000}) {
            EXPECT_EQ(sha256_in_parts(c.text, part), c.digest) << c.text.substr(0, 8) << part;
        }
    }
}

}  // namespace
}  // namespace carving
