// gzip: members one after another, each a 10-byte header (1F 8B, method 8,
// flags, time, extra flags, system), the optional extra field, name, comment
// and header CRC its flags name, a raw deflate stream, then the CRC-32 and
// the size modulo 2^32 of the inflated data, little-endian.

#include <zlib.h>

#include <algorithm>
#include <deque>
#include <new>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/source_crc32.h"

namespace carving {
namespace {

constexpr std::size_t kFixedHeader = 10;
constexpr std::size_t kTrailer = 8;
constexpr unsigned kHeaderCrc = 0x02;
constexpr unsigned kExtra = 0x04;
constexpr unsigned kName = 0x08;
constexpr unsigned kComment = 0x10;
constexpr unsigned kReserved = 0xE0;
// Inflated data is only counted and checked: one buffer of it at a time.
constexpr std::size_t kInflated = 64 * 1024;

std::string member_at(std::uint64_t at) {
    return "the member at " + std::to_string(at);
}

// A raw inflate stream (no zlib header), reset for each member.
class Inflater {
  public:
    Inflater() {
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream& reset() {
        inflateReset(&stream_);
        return stream_;
    }

  private:
    z_stream stream_{};
};

// A member that checked out, or why not.
struct Member {
    std::uint64_t end = 0;
    std::string problem;
};

class GzipWalker final : public FormatWalker {
  public:
    explicit GzipWalker(ByteSource& source)
        : source_(source), inflated_(std::make_unique<Bytef[]>(kInflated)) {}

    // A walk from a member the latest walk went through ends where that one
    // did, and inflates nothing again.
    WalkedEnd walk(std::uint64_t start) override {
        while (!members_.empty() && members_.front() < start) {
            members_.pop_front();
        }
        if (!members_.empty() && members_.front() == start) {
            return checked_walk(end_ - start);
        }
        if (!gzip_begins(source_, start)) {
            return broken_walk("no gzip header");
        }
        Member member = read_member(start);
        if (!member.problem.empty()) {
            return broken_walk(std::move(member.problem),
                               member.end != 0 ? std::optional(member.end - start) : std::nullopt);
        }
        members_.assign({start});
        first_ = start;
        for (;;) {
            end_ = member.end;
            if (!gzip_begins(source_, end_)) {
                break;
            }
            member = read_member(end_);
            if (!member.problem.empty()) {
                break;  // another file, or one that is broken: its own walk says so
            }
            members_.push_back(end_);
        }
        return checked_walk(end_ - start);
    }

    // A later member of the file walked last is part of it: members one
    // after another are one file.
    std::optional<std::uint64_t> part_of(std::uint64_t start) override {
        if (start > first_ && start < end_ &&
            std::binary_search(members_.begin(), members_.end(), start)) {
            return first_;
        }
        return std::nullopt;
    }

  private:
    // The member at `at`, its CRC and size checked. Its end is known (not 0)
    // where only those checks fail.
    Member read_member(std::uint64_t at) {
        const std::optional<std::uint64_t> data = after_header(at);
        if (!data) {
            return {.end = 0, .problem = "the header of " + member_at(at) + " is broken"};
        }
        z_stream& stream = inflater_.reset();
        std::uint64_t in = *data;
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, Z_NULL, 0));
        std::uint32_t size = 0;
        for (int status = Z_OK; status != Z_STREAM_END;) {
            const auto block = source_.view(in, ByteSource::kMostViewed);
            if (block.empty()) {
                return {.end = 0, .problem = "the data file ends inside " + member_at(at)};
            }
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(block.data()));
            stream.avail_in = static_cast<uInt>(block.size());
            while (stream.avail_in > 0 && status != Z_STREAM_END) {
                stream.next_out = inflated_.get();
                stream.avail_out = kInflated;
                status = inflate(&stream, Z_NO_FLUSH);
                if (status != Z_OK && status != Z_STREAM_END) {
                    return {.end = 0,
                            .problem = "the deflate data of " + member_at(at) + " is broken" +
                                       (stream.msg != nullptr ? std::string(": ") + stream.msg
                                                              : std::string())};
                }
                const auto out = static_cast<uInt>(kInflated - stream.avail_out);
                crc = static_cast<std::uint32_t>(crc32(crc, inflated_.get(), out));
                size += out;
            }
            in += block.size() - stream.avail_in;
        }
        const std::uint64_t end = in + kTrailer;
        const auto trailer = view_exactly(source_, in, kTrailer);
        if (trailer.empty()) {
            return {.end = end, .problem = "the data file ends inside " + member_at(at)};
        }
        if (read_little_endian(trailer, 0, 4) != crc) {
            return {.end = end, .problem = member_at(at) + " fails its CRC check"};
        }
        if (read_little_endian(trailer, 4, 4) != size) {
            return {
                .end = end,
                .problem = member_at(at) + " inflates to another size than " + "its trailer says"};
        }
        return {.end = end, .problem = {}};
    }

    // Where the deflate stream of the member at `at` begins, its header's
    // fields passed (and the header's CRC checked where it has one).
    std::optional<std::uint64_t> after_header(std::uint64_t at) {
        const auto fixed = view_exactly(source_, at, kFixedHeader);
        const auto flags = static_cast<unsigned>(fixed[3]);
        std::uint64_t next = at + kFixedHeader;
        if ((flags & kExtra) != 0) {
            const auto length = view_exactly(source_, next, 2);
            if (length.empty()) {
                return std::nullopt;
            }
            next += 2 + read_little_endian(length, 0, 2);
        }
        for (const unsigned text : {kName, kComment}) {
            if ((flags & text) != 0) {
                const std::optional<std::uint64_t> zero = after_zero(next);
                if (!zero) {
                    return std::nullopt;
                }
                next = *zero;
            }
        }
        if ((flags & kHeaderCrc) != 0) {
            const std::optional<std::uint32_t> crc = png_crc32_of(source_, at, next - at);
            const auto stored = view_exactly(source_, next, 2);
            if (!crc || stored.empty() || read_little_endian(stored, 0, 2) != (*crc & 0xFFFF)) {
                return std::nullopt;
            }
            next += 2;
        }
        return next;
    }

    // Just past the zero byte that ends the text at `at`, within a view's reach.
    std::optional<std::uint64_t> after_zero(std::uint64_t at) {
        const auto text = source_.view(at, ByteSource::kMostViewed);
        const auto zero = std::find(text.begin(), text.end(), std::byte{0});
        if (zero == text.end()) {
            return std::nullopt;
        }
        return at + static_cast<std::uint64_t>(zero - text.begin()) + 1;
    }

    ByteSource& source_;
    Inflater inflater_;
    std::unique_ptr<Bytef[]> inflated_;
    // The members of the latest walk from the latest start on, and its end.
    std::deque<std::uint64_t> members_;
    std::uint64_t first_ = 0;  // the first member of the file walked last
    std::uint64_t end_ = 0;
};

}  // namespace

bool gzip_begins(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kFixedHeader);
    return !header.empty() && header[0] == std::byte{0x1F} && header[1] == std::byte{0x8B} &&
           header[2] == std::byte{8} && (static_cast<unsigned>(header[3]) & kReserved) == 0;
}

std::unique_ptr<FormatWalker> gzip_walker(ByteSource& source) {
    return std::make_unique<GzipWalker>(source);
}

}  // namespace carving
