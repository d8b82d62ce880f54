/*
 * Checks that SignatureScanner reports every offset where the signature starts, overlapping starts
 * included, handed out through a caller's buffer; scan_all calls next until it returns zero and
 * joins the batches in order.
 */
#include "carving/signature_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace carving {
namespace {

// Copies the first four bytes of the text into the signature, so every text given here has at
// least four characters.
Signature signature_of(const char* text) {
    Signature s;
    std::memcpy(s.data(), text, 4);
    return s;
}

std::span<const std::byte> bytes_of(const std::string& text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

std::vector<std::uint64_t> scan_all(const std::string& data, const char* signature,
                                    std::size_t batch = 7) {
    SignatureScanner scanner(bytes_of(data), signature_of(signature));
    std::vector<std::uint64_t> hits;
    std::vector<std::uint64_t> buffer(batch);
    // With a batch of 2, the seven hits of the second case below need at least four calls, so a
    // hit lost or repeated at a batch boundary would show.
    while (std::size_t n = scanner.next(buffer)) {
        hits.insert(hits.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return hits;
}

TEST(SignatureScan, FindsEveryOffsetOverlapsIncluded) {
    EXPECT_EQ(scan_all("AAAAA", "AAAA"), (std::vector<std::uint64_t>{0, 1}));
    // Ten bytes hold a four-byte run starting at each of offsets 0 to 6, since 6 + 4 = 10.
    EXPECT_EQ(scan_all("AAAAAAAAAA", "AAAA", 2), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(scan_all("xxWAVEyyWAVE", "WAVE"), (std::vector<std::uint64_t>{2, 8}));
}

TEST(SignatureScan, NothingInFilesShorterThanTheSignatureOrAtTheEdge) {
    EXPECT_TRUE(scan_all("", "WAVE").empty());
    EXPECT_TRUE(scan_all("WAV", "WAVE").empty());
    // A match cut off by the end of the data is no hit: the last start that can count is the size
    // minus four.
    EXPECT_TRUE(scan_all("xxWAV", "WAVE").empty());
    EXPECT_EQ(scan_all("WAVE", "WAVE"), (std::vector<std::uint64_t>{0}));
}

}  // namespace
}  // namespace carving
