// PNG: an 8-byte signature, then chunks of a big-endian length, a four-letter
// type, the data and a CRC of type and data, the last of type IEND.

#include <algorithm>
#include <array>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/crc32.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/source_crc32.h"

namespace carving {
namespace {

constexpr std::array<std::byte, 8> kSignature{std::byte{0x89}, std::byte{'P'},  std::byte{'N'},
                                              std::byte{'G'},  std::byte{0x0D}, std::byte{0x0A},
                                              std::byte{0x1A}, std::byte{0x0A}};
constexpr std::uint64_t kLongestChunk = 0x7FFFFFFF;
// Length and type before the data, the CRC after it.
constexpr std::uint64_t kChunkHeader = 8;
constexpr std::uint64_t kChunkFrame = kChunkHeader + 4;

bool is_chunk_type(std::span<const std::byte> type) {
    for (const std::byte b : type) {
        const auto c = static_cast<unsigned char>(b);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

// One pass along a chain of chunks, shared by the walks of every PNG whose
// chunks run along it (a PNG hidden in a chunk of another, its chunks lined
// up with those after it): a walk that starts behind the point the pass got
// to ends where the pass saw IEND, or breaks where it broke, and the chunks
// are not checked again. Whether a chunk of the pass begins where a walk
// starts is found by stepping a cursor over the chunk lengths, which only
// goes forward, as the starts do.
class PngWalker final : public FormatWalker {
  public:
    explicit PngWalker(ByteSource& source) : source_(source) {}

    WalkedEnd walk(std::uint64_t start) override {
        if (!png_begins(source_, start)) {
            return broken("no PNG signature");
        }
        const std::uint64_t first = start + kSignature.size();
        if (!on_pass(first)) {
            restart(first);
        }
        if (first == next_) {
            ended_ = false;
            while (!ended_ && problem_.empty()) {
                read_next();
            }
        }
        if (!ended_) {
            if (data_ended_) {
                return {.length = source_.size() - start,
                        .structure = Structure::truncated,
                        .problem = problem_};
            }
            return broken(problem_);
        }
        return {.length = next_ - start, .structure = Structure::checked, .problem = {}};
    }

  private:
    static WalkedEnd broken(std::string problem) {
        return {
            .length = std::nullopt, .structure = Structure::broken, .problem = std::move(problem)};
    }

    void restart(std::uint64_t first) {
        passing_ = true;
        cursor_ = next_ = first;
        ended_ = false;
        data_ended_ = false;
        problem_.clear();
    }

    // Whether a chunk the pass read, or the one it reads next, begins at `at`.
    bool on_pass(std::uint64_t at) {
        if (!passing_ || at < cursor_ || at > next_) {
            return false;
        }
        while (cursor_ < at) {
            const auto header = view_exactly(source_, cursor_, kChunkHeader);
            if (header.empty()) {
                return false;  // the source changed under the pass
            }
            cursor_ += kChunkFrame + read_big_endian(header, 0, 4);
        }
        return cursor_ == at;
    }

    void read_next() {
        const std::uint64_t at = next_;
        const auto header = view_exactly(source_, at, kChunkHeader);
        if (header.empty()) {
            ends_inside(at);
            return;
        }
        const std::uint64_t length = read_big_endian(header, 0, 4);
        if (length > kLongestChunk || !is_chunk_type(header.subspan(4))) {
            problem_ = "no PNG chunk at " + std::to_string(at);
            return;
        }
        const bool last = spells(header, 4, "IEND");
        const std::optional<std::uint32_t> crc = png_crc32_of(source_, at + 4, 4 + length);
        const auto stored = view_exactly(source_, at + kChunkHeader + length, 4);
        if (!crc || stored.empty()) {
            ends_inside(at);
            return;
        }
        if (*crc != read_big_endian(stored, 0, 4)) {
            problem_ = "the chunk at " + std::to_string(at) + " fails its CRC check";
            return;
        }
        next_ = at + kChunkFrame + length;
        ended_ = last;
    }

    void ends_inside(std::uint64_t at) {
        problem_ = "the data file ends inside the chunk at " + std::to_string(at);
        data_ended_ = true;
    }

    ByteSource& source_;
    bool passing_ = false;
    std::uint64_t cursor_ = 0;  // a chunk of the pass, at or before the latest walk's first
    std::uint64_t next_ = 0;    // the chunk the pass reads next
    bool ended_ = false;        // the chunk before next_ is an IEND
    std::string problem_;       // why the pass cannot go on at next_
    bool data_ended_ = false;   // because the data file ends there
};

}  // namespace

bool png_begins(ByteSource& source, std::uint64_t start) {
    const auto signature = view_exactly(source, start, kSignature.size());
    return !signature.empty() && std::equal(signature.begin(), signature.end(), kSignature.begin());
}

std::unique_ptr<FormatWalker> png_walker(ByteSource& source) {
    return std::make_unique<PngWalker>(source);
}

}  // namespace carving
