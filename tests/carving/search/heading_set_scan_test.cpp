#include "carving/search/heading_set_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "byte_fields.h"

namespace carving {
namespace {

using test_files::bytes_of;
using test_files::signature_of;

using Scan = std::size_t (*)(std::span<const std::byte>, std::span<const Signature>, std::size_t&,
                             std::span<HeadingHit>) noexcept;

std::vector<Signature> headings_of(std::initializer_list<const char*> texts) {
    std::vector<Signature> headings;
    for (const char* text : texts) {
        headings.push_back(signature_of(text));
    }
    return headings;
}

std::vector<HeadingHit> scan_all(Scan scan, const std::string& data,
                                 const std::vector<Signature>& headings, std::size_t batch) {
    const auto bytes = bytes_of(data);
    std::vector<HeadingHit> hits;
    std::vector<HeadingHit> buffer(batch);
    std::size_t position = 0;
    while (const std::size_t n = scan(bytes, headings, position, buffer)) {
        hits.insert(hits.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    EXPECT_EQ(position, data.size());
    return hits;
}

std::vector<HeadingHit> scanner_hits(const std::string& data,
                                     const std::vector<Signature>& headings, std::size_t batch) {
    HeadingSetScanner scanner(bytes_of(data), headings);
    std::vector<HeadingHit> hits;
    std::vector<HeadingHit> buffer(batch);
    while (const std::size_t n = scanner.next(buffer)) {
        hits.insert(hits.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return hits;
}

TEST(HeadingSetScan, FindsEachHeadingInOrderOfOffsetThenHeading) {
    const auto headings = headings_of({"WAVE", "OggS", "AAAA", "WAVE"});
    const std::string data = "xWAVEOggSAAAAAyy";
    const std::vector<HeadingHit> expected{{1, 0}, {1, 3}, {5, 1}, {9, 2}, {10, 2}};
    EXPECT_EQ(scan_all(&scan_headings_portable, data, headings, 4), expected);
    EXPECT_EQ(scanner_hits(data, headings, 4), expected);
}

// Random data with headings planted near one another and across every step
// boundary, scanned in batches of every size: all paths give exactly what
// the plain comparison gives.
TEST(HeadingSetScan, EveryPathAgreesWithThePlainComparison) {
    std::mt19937_64 random(18);
    const auto few = headings_of({"WAVE", "AIFF", "AIFC", "OggS", "\x89PNG"});
    const auto eight = headings_of(
        {"WAVE", "AIFF", "AIFC", "OggS", "\x89PNG", "RIFF", "\0\0\0\0", "\xFF\xFF\xFF\xFF"});
    const auto many = headings_of({"WAVE", "AIFF", "AIFC", "OggS", "\x89PNG", "RIFF", "\0\0\0\0",
                                   "\xFF\xFF\xFF\xFF", "WAVF", "AVI "});
    for (const auto* headings : {&few, &eight, &many}) {
        std::string data(5000, '\0');
        for (char& c : data) {
            c = static_cast<char>(random() % 4 == 0 ? 0 : random());
        }
        for (int k = 0; k < 300; ++k) {
            const Signature& h = (*headings)[random() % headings->size()];
            std::memcpy(data.data() + random() % (data.size() - 3), h.data(), 4);
        }
        const auto expected = scan_all(&scan_headings_portable, data, *headings, 1000);
        ASSERT_GT(expected.size(), 200u);
        for (const std::size_t batch :
             {headings->size(), headings->size() + 3, std::size_t{4096}}) {
            EXPECT_EQ(scan_all(&scan_headings_filtered, data, *headings, batch), expected);
            EXPECT_EQ(scanner_hits(data, *headings, batch), expected);
            if (heading_vectors_supported() && headings->size() <= 8) {
                EXPECT_EQ(scan_all(&scan_headings_avx2, data, *headings, batch), expected);
            }
        }
    }
}

TEST(HeadingSetScan, DataShorterThanAHeadingHasNoHits) {
    const auto headings = headings_of({"WAVE"});
    for (const std::string data : {"", "WAV"}) {
        EXPECT_TRUE(scanner_hits(data, headings, 4).empty());
    }
}

}  // namespace
}  // namespace carving
