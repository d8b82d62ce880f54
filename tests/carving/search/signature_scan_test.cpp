/*
 * Tests the four-byte SignatureScanner and every runnable scan kernel. Fixed cases check
 * overlapping hits, hits at the edges and data shorter than the signature. A parameterised test
 * then compares each kernel and the scanner against scan_portable, call by call. Each call fills a
 * caller's buffer with up to its size of offsets, advances a position and returns zero once the
 * data is exhausted. Two ways agree only if they split the hits into the same batches and resume
 * at the same places. Sizes, start alignments and batch sizes vary so that every step and tail
 * case is met.
 */
#include "carving/search/signature_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "byte_fields.h"
#include "carving/search/signature_scan_kernels.h"

namespace carving {
namespace {

using test_files::bytes_of;
using test_files::signature_of;

// Drains the scanner through a buffer of `batch` entries, appending each call's n offsets until
// next returns zero; the default of 7 forces several calls even on short data.
std::vector<std::uint64_t> scan_all(const std::string& data, const char* signature,
                                    std::size_t batch = 7) {
    SignatureScanner scanner(bytes_of(data), signature_of(signature));
    std::vector<std::uint64_t> hits;
    std::vector<std::uint64_t> buffer(batch);
    while (std::size_t n = scanner.next(buffer)) {
        hits.insert(hits.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return hits;
}

TEST(SignatureScan, FindsEveryOffsetOverlapsIncluded) {
    // Overlaps count: ten A's hold "AAAA" at offsets 0 to 6, which batches of two deliver as 2, 2,
    // 2 and 1 before a zero.
    EXPECT_EQ(scan_all("AAAAA", "AAAA"), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(scan_all("AAAAAAAAAA", "AAAA", 2), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(scan_all("xxWAVEyyWAVE", "WAVE"), (std::vector<std::uint64_t>{2, 8}));
}

// A signature cut off by the end ("xxWAV") gives nothing, while one ending exactly at the data's
// end is found.
TEST(SignatureScan, NothingInFilesShorterThanTheSignatureOrAtTheEdge) {
    EXPECT_TRUE(scan_all("", "WAVE").empty());
    EXPECT_TRUE(scan_all("WAV", "WAVE").empty());
    EXPECT_TRUE(scan_all("xxWAV", "WAVE").empty());
    EXPECT_EQ(scan_all("WAVE", "WAVE"), (std::vector<std::uint64_t>{0}));
}

TEST(SignatureScan, FindsHitsInTheBlocksAndInTheTail) {
    // 100 bytes: offsets 0 to 63 are tested in one step, 64 to 95 in a half
    // step, 96 on its own; hits across vector boundaries and at either end.
    std::string data(100, '.');
    for (std::size_t at : {0, 31, 63, 90, 96}) {
        data.replace(at, 4, "WAVE");
    }
    // A batch of 4096 takes all five hits in one call, so only the scan's own steps are tested.
    EXPECT_EQ(scan_all(data, "WAVE", 4096), (std::vector<std::uint64_t>{0, 31, 63, 90, 96}));
}

// Every way of scanning must report what scan_portable reports, call by
// call: the same hits, the same count, the same resume position.
struct Trace {
    std::vector<std::uint64_t> hits;
    std::vector<std::pair<std::size_t, std::size_t>> calls;  // count and position after each
    // The defaulted equality compares hits and calls alike, so a difference in batching or resume
    // position fails as well.
    bool operator==(const Trace&) const = default;
    // Lets the test framework print both traces readably when they differ.
    friend void PrintTo(const Trace& trace, std::ostream* out) {
        *out << "{hits";
        for (auto hit : trace.hits) {
            *out << ' ' << hit;
        }
        *out << "; count, position after each call";
        for (auto [count, position] : trace.calls) {
            *out << ' ' << count << ',' << position;
        }
        *out << '}';
    }
};

using Next = std::function<std::size_t(std::size_t& position, std::span<std::uint64_t> hits)>;

// Calls next until it returns zero and records that final call and its position too, so ways that
// stop at different positions differ.
Trace trace(const Next& next, std::size_t batch) {
    Trace trace;
    std::vector<std::uint64_t> buffer(batch);
    std::size_t position = 0;
    for (;;) {
        const std::size_t n = next(position, buffer);
        trace.hits.insert(trace.hits.end(), buffer.begin(),
                          buffer.begin() + static_cast<std::ptrdiff_t>(n));
        trace.calls.emplace_back(n, position);
        if (n == 0) {
            return trace;
        }
    }
}

// A named way of scanning; start builds a fresh Next for the given data and signature.
struct Subject {
    std::string name;
    std::function<Next(std::span<const std::byte> data, const Signature& signature)> start;
};

// Every kernel runnable on this machine, then the SignatureScanner.
std::vector<Subject> subjects() {
    std::vector<Subject> all;
    for (const auto& kernel : scan_kernels::runnable_kernels()) {
        all.push_back({std::string(kernel.name), [scan = kernel.scan](auto data, auto signature) {
                           return Next([=](std::size_t& position, auto hits) {
                               return scan(data, signature, position, hits);
                           });
                       }});
    }
    all.push_back({"SignatureScanner", [](auto data, const Signature& signature) {
                       // The shared pointer keeps one scanner alive across calls of the copyable
                       // std::function. The scanner holds its own position, so it is copied out
                       // after each call to match the kernels' traces.
                       auto scanner = std::make_shared<SignatureScanner>(data, signature);
                       return Next([scanner](std::size_t& position, auto hits) {
                           const std::size_t n = scanner->next(hits);
                           position = scanner->position();
                           return n;
                       });
                   }});
    return all;
}

// alphabet restricts the data's bytes so that the signature recurs and overlaps often.
struct Differential {
    const char* name;
    std::string alphabet;  // the bytes data is drawn from; empty for all 256
    std::string signature;
};

void PrintTo(const Differential& c, std::ostream* out) {
    *out << c.name;
}

class AgreesWithPortable : public ::testing::TestWithParam<Differential> {};

// Data drawn at random from the alphabet; with all 256 byte values, copies
// of the signature are planted, or there would be next to no hits.
std::vector<std::byte> draw(const Differential& c, std::size_t size) {
    // A fixed seed gives the same data on every run, so a failure can be reproduced.
    std::mt19937 random(20240613);
    std::vector<std::byte> data(size);
    for (auto& b : data) {
        const auto r = random();
        // With an empty alphabet the low eight bits of r are used; otherwise r picks one of the
        // alphabet's bytes.
        b = static_cast<std::byte>(c.alphabet.empty() ? r : c.alphabet[r % c.alphabet.size()]);
    }
    if (c.alphabet.empty()) {
        for (std::size_t k = 0; k < size / 16; ++k) {
            // About one copy per sixteen bytes; the offset below size - 3 keeps all four bytes
            // inside the data.
            std::memcpy(data.data() + random() % (size - 3), c.signature.data(), 4);
        }
    }
    return data;
}

TEST_P(AgreesWithPortable, EverySizeAlignmentAndBatch) {
    const auto& c = GetParam();
    const Signature signature = signature_of(c.signature.data());
    // Every size up to a few steps of 64 offsets, then 16 steps and more.
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 200; ++size) {
        sizes.push_back(size);
    }
    sizes.push_back(1031);
    // 32 spare bytes cover the largest alignment, at most 31, on top of the largest size.
    const std::vector<std::byte> source = draw(c, sizes.back() + 32);
    const auto all = subjects();
    for (const std::size_t size : sizes) {
        // Alignment 0, then one from 1 to 31 that changes with the size, shifts where the data
        // starts in its allocation.
        for (const std::size_t alignment : {std::size_t{0}, 1 + size % 31}) {
            // Exactly as large as the data, so that reading past its end is
            // caught under AddressSanitizer.
            std::vector<std::byte> held(alignment + size);
            std::copy_n(source.begin(), held.size(), held.begin());
            const auto data = std::span<const std::byte>(held).subspan(alignment);
            // 100 and 128 leave room for more than a step's 64 hits, then
            // for fewer or for exactly 64.
            for (const std::size_t batch : {1, 2, 7, 100, 128, 4096}) {
                // The reference trace for this data and batch; every subject must match it
                // exactly.
                const auto expected =
                    trace([&](std::size_t& position,
                              auto hits) { return scan_portable(data, signature, position, hits); },
                          batch);
                for (const auto& subject : all) {
                    // ASSERT stops at the first disagreement, with the subject, size, alignment
                    // and batch that caused it.
                    ASSERT_EQ(trace(subject.start(data, signature), batch), expected)
                        << subject.name << ", size " << size << ", alignment " << alignment
                        << ", batch " << batch;
                }
            }
        }
    }
}

// "AABA" and "ABAB" over two letters give many partial matches, and the last case mixes bytes with
// the top bit set, zero bytes and 0x7F.
INSTANTIATE_TEST_SUITE_P(Data, AgreesWithPortable,
                         ::testing::Values(Differential{"RandomBytesWithPlantedWave", "", "WAVE"},
                                           Differential{"LettersOfWave", "WAVE", "WAVE"},
                                           Differential{"OnlyA", "A", "AAAA"},
                                           Differential{"TwoLettersAbab", "AB", "ABAB"},
                                           Differential{"TwoLettersAaba", "AB", "AABA"},
                                           Differential{"HighAndZeroBytes",
                                                        std::string("\xFF\x80\x00\x7F", 4),
                                                        std::string("\xFF\xFF\x80\x00", 4)}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace carving
