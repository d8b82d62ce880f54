// ISO base media files (MP4, M4A, 3GP) and QuickTime movies: a chain of
// top-level boxes, each a big-endian 32-bit size and a four-letter type, the
// size 1 standing for a 64-bit size after the type and 0 for "to the end of
// the file". The first box is "ftyp", whose major brand names the format.

#include <algorithm>
#include <array>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/walk_results.h"

namespace carving {
namespace {

// The box types that stand at the top level of such files. A box of another
// type ends the chain: most bytes after a file read as some size, and only a
// known type tells a box from them.
constexpr std::array<std::string_view, 17> kTopLevelTypes{
    "ftyp", "moov", "mdat", "free", "skip", "wide", "uuid", "meta", "moof",
    "mfra", "sidx", "ssix", "styp", "pdin", "prft", "emsg", "pnot"};
// The major brands' first three letters of MP4, M4A and the other MPEG-4
// files, QuickTime and 3GPP.
constexpr std::array<std::string_view, 17> kBrandStarts{"iso", "mp4", "mp7", "avc", "M4A", "M4B",
                                                        "M4P", "M4V", "qt ", "3gp", "3g2", "3ge",
                                                        "3gg", "3gs", "das", "mmp", "f4v"};
constexpr std::uint64_t kLongestFtyp = 1024;

struct Box {
    std::uint64_t data;  // where its data begins
    std::uint64_t end;
    bool known;  // of a type that stands at the top level
    bool moov;
    bool ftyp;  // which only the first box of a file is
};

// The box at `at`, or nothing where the source ends before its header or its
// header is no box's.
std::optional<Box> box_at(ByteSource& source, std::uint64_t at) {
    const auto header = view_exactly(source, at, 8);
    if (header.empty()) {
        return std::nullopt;
    }
    std::uint64_t size = read_big_endian(header, 0, 4);
    const bool known = std::any_of(kTopLevelTypes.begin(), kTopLevelTypes.end(),
                                   [&](std::string_view type) { return spells(header, 4, type); });
    const bool moov = spells(header, 4, "moov");
    const bool ftyp = spells(header, 4, "ftyp");
    if (size == 0) {
        return Box{.data = at + 8,
                   .end = std::max(source.size(), at + 8),
                   .known = known,
                   .moov = moov,
                   .ftyp = ftyp};
    }
    std::uint64_t header_length = 8;
    if (size == 1) {
        const auto large = view_exactly(source, at + 8, 8);
        if (large.empty()) {
            return std::nullopt;
        }
        size = read_big_endian(large, 0, 8);
        header_length = 16;
    }
    if (size < header_length || size > UINT64_MAX - at) {
        return std::nullopt;
    }
    return Box{
        .data = at + header_length, .end = at + size, .known = known, .moov = moov, .ftyp = ftyp};
}

// Whether the boxes in `parent`'s data fill it exactly, each of a type of
// four letters, digits or spaces: a file cut short inside its moov and
// followed by other bytes reads so only by chance.
bool children_fill(ByteSource& source, const Box& parent) {
    std::uint64_t at = parent.data;
    while (at + 8 <= parent.end) {
        const std::optional<Box> child = box_at(source, at);
        const auto type = view_exactly(source, at + 4, 4);
        if (!child || child->end > parent.end ||
            !std::all_of(type.begin(), type.end(), [](std::byte b) {
                const auto c = static_cast<unsigned char>(b);
                return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                       (c >= 'a' && c <= 'z');
            })) {
            return false;
        }
        at = child->end;
    }
    return at == parent.end;
}

// The walk of one file's chain of top-level boxes. It ends at the next
// file's ftyp box, so the chains of two files never overlap, and a file
// inside a box of another has a chain of its own inside that box: walks one
// after another read each box once, with nothing to share between them.
WalkedEnd walk_boxes(ByteSource& source, std::uint64_t start) {
    bool has_moov = false;
    std::uint64_t at = start;
    while (at < source.size()) {
        const std::optional<Box> box = box_at(source, at);
        if (!box || !box->known || (box->ftyp && at != start)) {
            break;
        }
        if (box->end > source.size()) {
            return broken_end(box->end - start,
                              "the data file ends inside the box at " + std::to_string(at));
        }
        if (box->moov && !children_fill(source, *box)) {
            return broken_end(box->end - start, "the boxes in the moov box at " +
                                                    std::to_string(at) + " do not fill it");
        }
        has_moov = has_moov || box->moov;
        at = box->end;
    }
    return has_moov ? checked_end(at - start) : broken_end(at - start, "it has no moov box");
}

class Mp4Walker final : public FormatWalker {
  public:
    explicit Mp4Walker(ByteSource& source) : source_(source) {}

    WalkedEnd walk(std::uint64_t start) override {
        if (!mp4_begins(source_, start)) {
            return no_end("no ftyp box of an MP4 or QuickTime brand");
        }
        return walk_boxes(source_, start);
    }

  private:
    ByteSource& source_;
};

}  // namespace

bool mp4_begins(ByteSource& source, std::uint64_t start) {
    const auto ftyp = view_exactly(source, start, 12);
    if (ftyp.empty() || !spells(ftyp, 4, "ftyp")) {
        return false;
    }
    const std::uint64_t size = read_big_endian(ftyp, 0, 4);
    return size >= 16 && size <= kLongestFtyp && size % 4 == 0 &&
           std::any_of(kBrandStarts.begin(), kBrandStarts.end(),
                       [&](std::string_view brand) { return spells(ftyp, 8, brand); });
}

std::unique_ptr<FormatWalker> mp4_walker(ByteSource& source) {
    return std::make_unique<Mp4Walker>(source);
}

}  // namespace carving
