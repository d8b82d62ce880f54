/*
 * Computes a SHA-256 digest incrementally. add gathers input into 64-byte blocks and passes each
 * full block to compress, which folds it into the eight-word state_. hex_digest appends the
 * padding and bit length through add itself, then prints the state as 64 hex digits. It therefore
 * ends the hash: an add or a second hex_digest after it would hash the padding as data.
 */
#include "carving/carve/sha256.h"

#include <algorithm>
#include <bit>

namespace carving {
namespace {

// One constant per round, added in round i of compress.
constexpr std::array<std::uint32_t, 64> kRounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Reads four bytes most significant first, the byte order the standard uses for its words.
std::uint32_t big_word(const std::byte* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

}  // namespace

Sha256::Sha256() noexcept
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::compress(const std::byte* block) noexcept {
    std::array<std::uint32_t, 64> w;
    for (std::size_t i = 0; i < 16; ++i) {
        w[i] = big_word(block + 4 * i);
    }
    // Expands the block's 16 words into the 64 that the rounds consume, each one built from four
    // earlier words.
    for (std::size_t i = 16; i < 64; ++i) {
        const std::uint32_t s0 =
            std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 =
            std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, h] = state_;
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) +
                                 ((e & f) ^ (~e & g)) + kRounds[i] + w[i];
        const std::uint32_t t2 =
            (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The worked registers are added to the state rather than stored in it, so each block builds
    // on all the blocks before it.
    const std::array<std::uint32_t, 8> worked{a, b, c, d, e, f, g, h};
    for (std::size_t i = 0; i < 8; ++i) {
        state_[i] += worked[i];
    }
}

void Sha256::add(std::span<const std::byte> bytes) noexcept {
    total_length_ += bytes.size();
    // Fills the partial block first. If the input does not complete it, nothing more happens until
    // the next call.
    if (pending_length_ > 0) {
        const std::size_t taken = std::min(bytes.size(), pending_.size() - pending_length_);
        std::copy_n(bytes.begin(), taken, pending_.begin() + static_cast<long>(pending_length_));
        pending_length_ += taken;
        bytes = bytes.subspan(taken);
        if (pending_length_ < pending_.size()) {
            return;
        }
        compress(pending_.data());
        pending_length_ = 0;
    }
    // Full blocks are compressed straight from the input, without copying.
    for (; bytes.size() >= 64; bytes = bytes.subspan(64)) {
        compress(bytes.data());
    }
    // At this point fewer than 64 bytes remain and pending_ is empty, so they go to its start.
    std::copy(bytes.begin(), bytes.end(), pending_.begin());
    pending_length_ = bytes.size();
}

std::string Sha256::hex_digest() noexcept {
    // The length is taken before the tail is added, because add counts the tail into total_length_
    // as well.
    const std::uint64_t bits = total_length_ * 8;
    std::array<std::byte, 72> tail{};
    tail[0] = std::byte{0x80};
    // Pads to 56 bytes past a block's start, then the length in 8 bytes.
    const std::size_t padding = (pending_length_ < 56 ? 56 : 120) - pending_length_;
    for (std::size_t i = 0; i < 8; ++i) {
        tail[padding + i] = static_cast<std::byte>(bits >> (56 - 8 * i));
    }
    add(std::span(tail).first(padding + 8));
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint32_t word : state_) {
        for (int shift = 28; shift >= 0; shift -= 4) {
            text.push_back(kDigits[(word >> shift) & 0xF]);
        }
    }
    return text;
}

}  // namespace carving
