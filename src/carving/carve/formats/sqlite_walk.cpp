// SQLite: a database of pages of one size, the first page opening with a
// 100-byte header: the magic text, the page size (big-endian, at 16), the
// file change counter (at 24), the page count (at 28) and the change counter
// that count is valid for (at 92). The first page's b-tree follows the header.

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"

namespace carving {
namespace {

constexpr std::string_view kMagic{"SQLite format 3\0", 16};
constexpr std::size_t kHeader = 100;
constexpr std::uint8_t kTableInterior = 0x05;
constexpr std::uint8_t kTableLeaf = 0x0D;

// The page size the header gives, 0 where it is not one SQLite writes.
std::uint64_t page_size(std::span<const std::byte> header) {
    const std::uint64_t size = read_big_endian(header, 16, 2);
    if (size == 1) {
        return 65536;
    }
    return size >= 512 && size <= 32768 && (size & (size - 1)) == 0 ? size : 0;
}

class SqliteWalker final : public FormatWalker {
  public:
    explicit SqliteWalker(ByteSource& source) : source_(source) {}

    // A header written by SQLite before 3.7.0 carries no page count it kept
    // up to date (its change counters differ): the database's size cannot be
    // told from its header, and the walk gives none.
    WalkedEnd walk(std::uint64_t start) override {
        if (!sqlite_begins(source_, start)) {
            return broken_walk("no SQLite header");
        }
        const auto header = view_exactly(source_, start, kHeader + 1);
        if (header.empty()) {
            return broken_walk("the data file ends inside its first page's b-tree header");
        }
        const std::uint64_t pages = read_big_endian(header, 28, 4);
        if (pages == 0 || read_big_endian(header, 24, 4) != read_big_endian(header, 92, 4)) {
            return broken_walk("its header's page count is not kept up to date");
        }
        const auto type = static_cast<std::uint8_t>(header[kHeader]);
        if (type != kTableInterior && type != kTableLeaf) {
            return broken_walk("its first page is no table b-tree page");
        }
        return checked_walk(page_size(header) * pages);
    }

  private:
    ByteSource& source_;
};

}  // namespace

bool sqlite_begins(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kHeader);
    return !header.empty() && spells(header, 0, kMagic) && page_size(header) != 0 &&
           read_big_endian(header, 21, 3) == 0x402020;
}

std::unique_ptr<FormatWalker> sqlite_walker(ByteSource& source) {
    return std::make_unique<SqliteWalker>(source);
}

}  // namespace carving
