// 7z: a 32-byte start header (the signature, the format's version, the CRC of
// the next 20 bytes, then the next header's offset after these 32 bytes, its
// size and its CRC), the packed streams, and the next header last.

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/crc32.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/source_crc32.h"

namespace carving {
namespace {

constexpr std::string_view kSignature = "7z\xBC\xAF\x27\x1C";
constexpr std::size_t kStartHeader = 32;
constexpr std::size_t kCheckedFrom = 12;  // the start header's CRC covers [12, 32)

class SevenZipWalker final : public FormatWalker {
  public:
    explicit SevenZipWalker(ByteSource& source) : source_(source) {}

    WalkedEnd walk(std::uint64_t start) override {
        if (!seven_zip_begins(source_, start)) {
            return broken_walk("no 7z start header");
        }
        const auto header = view_exactly(source_, start, kStartHeader);
        const std::uint64_t offset = read_little_endian(header, 12, 8);
        const std::uint64_t size = read_little_endian(header, 20, 8);
        const auto stored_crc = static_cast<std::uint32_t>(read_little_endian(header, 28, 4));
        const std::uint64_t most = UINT64_MAX - kStartHeader - start;
        if (offset > most || size > most - offset) {
            return broken_walk("its next header lies past any file's end");
        }
        const std::uint64_t next = start + kStartHeader + offset;
        const std::uint64_t length = kStartHeader + offset + size;
        if (start + length > source_.size()) {
            return broken_walk("the data file ends before its next header does", length);
        }
        if (png_crc32_of(source_, next, size) != stored_crc) {
            return broken_walk(
                "its next header at " + std::to_string(next) + " fails its CRC check", length);
        }
        return checked_walk(length);
    }

  private:
    ByteSource& source_;
};

}  // namespace

bool seven_zip_begins(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kStartHeader);
    return !header.empty() && spells(header, 0, kSignature) && header[6] == std::byte{0} &&
           png_crc32(header.subspan(kCheckedFrom)) == read_little_endian(header, 8, 4);
}

std::unique_ptr<FormatWalker> seven_zip_walker(ByteSource& source) {
    return std::make_unique<SevenZipWalker>(source);
}

}  // namespace carving
