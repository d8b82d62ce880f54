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

// A heading written as text: '?' takes any byte, and a leading '~' makes
// its letters take either case.
HeadingPattern pattern_of(std::string_view text) {
    const bool either_case = text.starts_with('~');
    text.remove_prefix(either_case ? 1 : 0);
    HeadingPattern pattern(bytes_of(text));
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '?') {
            pattern.take_any_byte_at(k);
        }
    }
    if (either_case) {
        pattern.take_either_letter_case();
    }
    return pattern;
}

std::vector<HeadingPattern> patterns_of(std::initializer_list<std::string_view> texts) {
    std::vector<HeadingPattern> patterns;
    for (const std::string_view text : texts) {
        patterns.push_back(pattern_of(text));
    }
    return patterns;
}

template <typename Scan>
std::vector<HeadingHit> scan_all(const Scan& scan, const std::string& data, std::size_t batch) {
    const auto bytes = bytes_of(data);
    std::vector<HeadingHit> hits;
    std::vector<HeadingHit> buffer(batch);
    std::size_t position = 0;
    while (const std::size_t n = scan(bytes, position, std::span(buffer))) {
        hits.insert(hits.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    EXPECT_EQ(position, data.size());
    return hits;
}

std::vector<HeadingHit> portable_hits(const std::string& data,
                                      const std::vector<HeadingPattern>& headings,
                                      std::size_t batch) {
    return scan_all(
        [&](auto bytes, std::size_t& position, std::span<HeadingHit> hits) {
            return scan_headings_portable(bytes, headings, position, hits);
        },
        data, batch);
}

std::vector<HeadingHit> scanner_hits(const std::string& data, const HeadingSet& set,
                                     std::size_t batch) {
    HeadingSetScanner scanner(bytes_of(data), set);
    std::vector<HeadingHit> hits;
    std::vector<HeadingHit> buffer(batch);
    while (const std::size_t n = scanner.next(buffer)) {
        hits.insert(hits.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return hits;
}

// Whether the set takes the vector path of four-byte headings here.
bool takes_vector_path(const HeadingSet& set) {
    return heading_vectors_supported() && !set.signatures().empty() &&
           set.signatures().size() <= HeadingSetScanner::kMostVectorHeadings;
}

// Each form of heading, at one offset in the order of the headings, and
// none that the data's end cuts short.
TEST(HeadingSetScan, FindsEachHeadingInOrderOfOffsetThenHeading) {
    const struct {
        std::vector<HeadingPattern> headings;
        std::string data;
        std::vector<HeadingHit> hits;
    } cases[] = {
        {patterns_of({"WAVE", "OggS", "AAAA", "WAVE"}),
         "xWAVEOggSAAAAAyy",
         {{1, 0}, {1, 3}, {5, 1}, {9, 2}, {10, 2}}},
        // Shorter and longer than four bytes; a heading of one byte at the very end.
        {patterns_of({"BM", "SQLite format 3", "B", "y"}),
         "BMxSQLite format 3BMy",
         {{0, 0}, {0, 2}, {3, 1}, {18, 0}, {18, 2}, {20, 3}}},
        // Any byte, and letters in either case (other bytes keep theirs).
        {patterns_of({"R??F", "~wave1"}),
         "RIFFwAvE1RxyFWAVE!WAVE1",
         {{0, 0}, {4, 1}, {9, 0}, {18, 1}}},
        // The data ends within the longer heading: only the shorter is found.
        {patterns_of({"SQLite format 3", "SQL"}), "xxSQLite format", {{2, 1}}},
        {patterns_of({"\xFF\xD8\xFF"}), "\xFF\xD8", {}},
    };
    for (const auto& c : cases) {
        const HeadingSet set(c.headings);
        for (const std::size_t batch : {c.headings.size(), std::size_t{100}}) {
            EXPECT_EQ(portable_hits(c.data, c.headings, batch), c.hits) << c.data;
            EXPECT_EQ(scanner_hits(c.data, set, batch), c.hits) << c.data;
        }
    }
}

// Random data with headings planted near one another and across every step
// boundary, scanned in batches of every size: all paths give exactly what
// the plain comparison gives.
TEST(HeadingSetScan, EveryPathAgreesWithThePlainComparison) {
    std::mt19937_64 random(18);
    const auto few = patterns_of({"WAVE", "AIFF", "AIFC", "OggS", "\x89PNG"});
    const auto eight = patterns_of({"WAVE", "AIFF", "AIFC", "OggS", "\x89PNG", "RIFF",
                                    std::string_view("\0\0\0\0", 4), "\xFF\xFF\xFF\xFF"});
    const auto many =
        patterns_of({"WAVE", "AIFF", "AIFC", "OggS", "\x89PNG", "RIFF",
                     std::string_view("\0\0\0\0", 4), "\xFF\xFF\xFF\xFF", "WAVF", "AVI "});
    const auto mixed = patterns_of({"BM", "\xFF\xD8\xFF", std::string_view("SQLite format 3\0", 16),
                                    "\xFF\xFB", "~riff", "P?\x03\x04", "W", "\xFF?"});
    // 64 of 1 to 16 bytes, some with any byte or either letter case.
    std::vector<HeadingPattern> sixty_four;
    for (std::size_t n = 0; n < 64; ++n) {
        std::string bytes(1 + n % 16, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(n % 3 == 0 ? 'a' + random() % 26 : random());
        }
        HeadingPattern heading(bytes_of(bytes));
        if (n % 5 == 0 && bytes.size() > 1) {
            heading.take_any_byte_at(random() % bytes.size());
        }
        if (n % 3 == 0) {
            heading.take_either_letter_case();
        }
        sixty_four.push_back(heading);
    }
    const auto& sixty_four_made = sixty_four;
    for (const std::vector<HeadingPattern>* headings :
         {&few, &eight, &many, &mixed, &sixty_four_made}) {
        std::string data(5000, '\0');
        for (char& c : data) {
            c = static_cast<char>(random() % 4 == 0 ? 0 : random());
        }
        for (int k = 0; k < 300; ++k) {
            const std::size_t h = random() % headings->size();
            const std::size_t length = (*headings)[h].size();
            std::string planted(length, '\0');
            for (std::size_t place = 0; place < length; ++place) {
                // The heading's value, and a random byte where it takes any.
                const auto value = static_cast<unsigned char>((*headings)[h].value(place));
                const auto mask = static_cast<unsigned char>((*headings)[h].mask(place));
                const auto noise = static_cast<unsigned char>(random());
                planted[place] = static_cast<char>(value | (noise & ~mask));
            }
            std::memcpy(data.data() + random() % (data.size() - length + 1), planted.data(),
                        length);
        }
        const HeadingSet set(*headings);
        const auto expected = portable_hits(data, *headings, 1000);
        ASSERT_GT(expected.size(), 200u);
        for (const std::size_t batch :
             {headings->size(), headings->size() + 3, std::size_t{4096}}) {
            EXPECT_EQ(scan_all(
                          [&](auto bytes, std::size_t& position, std::span<HeadingHit> hits) {
                              return scan_headings_filtered(bytes, set, position, hits);
                          },
                          data, batch),
                      expected);
            EXPECT_EQ(scanner_hits(data, set, batch), expected);
            if (heading_vectors_supported()) {
                EXPECT_EQ(scan_all(
                              [&](auto bytes, std::size_t& position, std::span<HeadingHit> hits) {
                                  return scan_headings_buckets_avx2(bytes, set, position, hits);
                              },
                              data, batch),
                          expected);
            }
            if (takes_vector_path(set)) {
                EXPECT_EQ(scan_all(
                              [&](auto bytes, std::size_t& position, std::span<HeadingHit> hits) {
                                  return scan_headings_avx2(bytes, set.signatures(), position,
                                                            hits);
                              },
                              data, batch),
                          expected);
            }
        }
    }
}

// Each path's hits beside the plain comparison's, in batches of `batch`.
void expect_every_path_agrees(const std::string& data, const std::vector<HeadingPattern>& headings,
                              const HeadingSet& set, std::size_t batch) {
    const auto expected = portable_hits(data, headings, batch);
    EXPECT_EQ(scanner_hits(data, set, batch), expected);
    if (takes_vector_path(set)) {
        EXPECT_EQ(scan_all(
                      [&](auto bytes, std::size_t& position, std::span<HeadingHit> hits) {
                          return scan_headings_avx2(bytes, set.signatures(), position, hits);
                      },
                      data, batch),
                  expected);
    }
}

// Sets of four-byte headings whose places the vector path looks at in
// different ways (bytes below 0x80 at three places or more, at fewer, bytes
// on either side of 0x80, headings sharing most bytes or all), each heading put at
// every offset of the first steps and of the data's end in turn, into
// random bytes and into near misses that differ from a heading only in the
// top bit of one byte; then runs of one heading that fill the hits in every
// batch.
TEST(HeadingSetScan, FourByteHeadingsAtEveryStepEdge) {
    const std::vector<std::string> sets[] = {
        {"WAVE", "AIFF", "AIFC", "OggS", "\x89PNG"},
        {"A\x7F\x7F\x7F", "B\x7Fz\x7F", "\x7F\x7F\x7F\x7F"},
        {"abcd", "\x01\x02\x03\xFF", std::string("abc\0", 4)},
        {"\x80\x80\x80\x80",
         "a\x80"
         "bc"},
        {"\xFF\xD8\xFF\xE0", "\x89PNG"},
        {"aaaa", "aaab", "baaa", "abab", "WAVE", "AIFF", "AIFC", "OggS"},
        // One heading twice: every heading stands at each of its offsets.
        {"OggS", "OggS"},
        // One alone, which takes the single heading's scan.
        {"OggS"},
    };
    std::mt19937_64 random(25);
    for (const std::vector<std::string>& texts : sets) {
        std::vector<HeadingPattern> headings;
        for (const std::string& text : texts) {
            headings.emplace_back(bytes_of(text));
        }
        const HeadingSet set(headings);
        std::string noise(300, '\0');
        for (char& c : noise) {
            c = static_cast<char>(random());
        }
        std::string near_misses;
        for (std::size_t n = 0; near_misses.size() < noise.size(); ++n) {
            std::string miss = texts[n % texts.size()];
            miss[n % 4] = static_cast<char>(miss[n % 4] ^ 0x80);
            near_misses += miss;
        }
        near_misses.resize(noise.size());
        // Offsets 0 to 160 (five steps of 32), then the last 90.
        const auto next_offset = [&](std::size_t at) {
            return at == 160 ? noise.size() - 4 - 90 : at + 1;
        };
        for (const std::string& filler : {noise, near_misses}) {
            for (const std::string& text : texts) {
                for (std::size_t at = 0; at + 4 <= filler.size(); at = next_offset(at)) {
                    std::string data = filler;
                    data.replace(at, 4, text);
                    expect_every_path_agrees(data, headings, set, headings.size());
                }
                // Cut short by the data's end, at each place within the
                // sieve's 128 offsets (a string has a zero byte past its end).
                for (std::size_t size = filler.size() - 128; size < filler.size(); ++size) {
                    std::string data = filler.substr(0, size);
                    data.replace(size - 3, 3, text.substr(0, 3));
                    expect_every_path_agrees(data, headings, set, headings.size());
                }
            }
        }
        for (const std::string& text : texts) {
            std::string run;
            while (run.size() < 200) {
                run += text;
            }
            for (const std::string& data : {run, std::string(197, text[0]) + text}) {
                for (const std::size_t batch :
                     {headings.size(), headings.size() + 1, std::size_t{64}}) {
                    expect_every_path_agrees(data, headings, set, batch);
                }
            }
        }
    }
}

TEST(HeadingSetScan, DataShorterThanEveryHeadingHasNoHits) {
    const HeadingSet set(patterns_of({"WAVE", "BM?"}));
    for (const std::string data : {"", "W", "BM", "WAV"}) {
        EXPECT_TRUE(scanner_hits(data, set, 4).empty());
    }
    EXPECT_TRUE(scanner_hits("WAVE", HeadingSet({}), 4).empty());
}

}  // namespace
}  // namespace carving
