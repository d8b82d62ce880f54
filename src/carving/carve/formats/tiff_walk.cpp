// TIFF: a header of the byte order ("II" little-endian, "MM" big-endian),
// 42 and the offset of the first image file directory (IFD). An IFD is a
// count of 12-byte entries (tag, type, count of values, the values or their
// offset when they take more than 4 bytes) and the offset of the next IFD,
// 0 for none. Offsets count from the header. Images lie in strips or tiles
// whose offsets and byte counts are arrays of two tags; SubIFDs, EXIF, GPS
// and interoperability IFDs hang off tags of their own. Nothing says where
// the file ends but the farthest byte any of these reaches.

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/separate_walks.h"

namespace carving {
namespace {

constexpr std::size_t kHeader = 8;
constexpr std::string_view kLittle("II*\0", 4);
constexpr std::string_view kBig("MM\0*", 4);
constexpr std::size_t kEntry = 12;
constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint16_t kTileOffsets = 324;
constexpr std::uint16_t kTileByteCounts = 325;
constexpr std::uint16_t kJpegOffset = 513;
constexpr std::uint16_t kJpegLength = 514;
constexpr std::array<std::uint16_t, 4> kIfdTags{330, 34665, 34853, 40965};
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kIfd = 13;
// Values of an array read at a time.
constexpr std::size_t kValuesAtATime = 4096;

// The bytes of one value of a TIFF type, 0 for a type it does not have
// (whose entry a reader passes over).
std::uint64_t type_bytes(std::uint64_t type) {
    constexpr std::array<std::uint8_t, 14> kBytes{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return type < kBytes.size() ? kBytes[type] : 0;
}

struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    std::uint64_t field_at = 0;  // the entry's 4-byte value field, in the source
};

struct Problem {
    std::string text;
    bool ends_inside = false;  // the source ended where the walk needed bytes
};

// One walk of one TIFF: the IFDs it has read (which must not overlap, so a
// loop of offsets or IFDs stacked on one another stop it) and the farthest
// byte reached.
class TiffWalk {
  public:
    TiffWalk(ByteSource& source, std::uint64_t start)
        : source_(source),
          start_(start),
          big_endian_(spells(view_exactly(source, start, 2), 0, "MM")),
          reach_(start + kHeader) {}

    WalkedEnd walk() {
        const std::uint64_t first = number(view_exactly(source_, start_, kHeader), 4, 4);
        std::vector<std::uint64_t> ifds{first};
        bool image = false;
        while (!ifds.empty() && !problem_) {
            const std::uint64_t offset = ifds.back();
            ifds.pop_back();
            image = read_ifd(offset, ifds) || image;
        }
        if (problem_) {
            if (problem_->ends_inside) {
                return {.length = std::nullopt,
                        .structure = Structure::broken,
                        .problem = problem_->text};
            }
            return {.length = reach_ - start_,
                    .structure = Structure::broken,
                    .problem = problem_->text};
        }
        if (!image) {
            return {.length = reach_ - start_,
                    .structure = Structure::broken,
                    .problem = "none of its IFDs holds strips, tiles or a JPEG stream"};
        }
        return {.length = reach_ - start_, .structure = Structure::checked, .problem = {}};
    }

  private:
    std::uint64_t number(std::span<const std::byte> bytes, std::size_t at,
                         std::size_t width) const {
        return big_endian_ ? read_big_endian(bytes, at, width)
                           : read_little_endian(bytes, at, width);
    }

    void fail(std::string text, bool ends_inside = false) {
        if (!problem_) {
            problem_ = Problem{std::move(text), ends_inside};
        }
    }

    void reach(std::uint64_t offset, std::uint64_t bytes) {
        reach_ = std::max(reach_, start_ + offset + bytes);
    }

    // Reads the IFD at `offset`, adds the IFDs it points to to `ifds`, and
    // says whether it holds an image.
    bool read_ifd(std::uint64_t offset, std::vector<std::uint64_t>& ifds) {
        const std::uint64_t at = start_ + offset;
        if (offset < kHeader) {
            fail("an IFD offset of " + std::to_string(offset) + " points into the header");
            return false;
        }
        const auto count_field = view_exactly(source_, at, 2);
        if (count_field.empty()) {
            fail("the data file ends inside the IFD at " + std::to_string(at), true);
            return false;
        }
        const std::uint64_t count = number(count_field, 0, 2);
        const std::uint64_t bytes = 2 + kEntry * count + 4;
        if (count == 0) {
            fail("the IFD at " + std::to_string(at) + " holds no entries");
            return false;
        }
        if (!claim(at, bytes)) {
            fail("the IFD at " + std::to_string(at) + " overlaps another");
            return false;
        }
        const auto ifd = view_exactly(source_, at, static_cast<std::size_t>(bytes));
        if (ifd.empty()) {
            fail("the data file ends inside the IFD at " + std::to_string(at), true);
            return false;
        }
        reach(offset, bytes);
        std::optional<Entry> offsets, byte_counts, jpeg_offset, jpeg_length;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::size_t e = 2 + kEntry * static_cast<std::size_t>(i);
            const Entry entry{.tag = static_cast<std::uint16_t>(number(ifd, e, 2)),
                              .type = static_cast<std::uint16_t>(number(ifd, e + 2, 2)),
                              .count = number(ifd, e + 4, 4),
                              .field_at = at + e + 8};
            const std::uint64_t value_bytes = type_bytes(entry.type) * entry.count;
            if (value_bytes > 4) {
                reach(number(ifd, e + 8, 4), value_bytes);
            }
            if (entry.tag == kStripOffsets || entry.tag == kTileOffsets) {
                offsets = entry;
            } else if (entry.tag == kStripByteCounts || entry.tag == kTileByteCounts) {
                byte_counts = entry;
            } else if (entry.tag == kJpegOffset) {
                jpeg_offset = entry;
            } else if (entry.tag == kJpegLength) {
                jpeg_length = entry;
            } else if (std::find(kIfdTags.begin(), kIfdTags.end(), entry.tag) != kIfdTags.end()) {
                for_each_pair(entry, entry,
                              [&](std::uint64_t sub, std::uint64_t) { ifds.push_back(sub); });
            }
        }
        if (const std::uint64_t next = number(ifd, static_cast<std::size_t>(bytes - 4), 4)) {
            ifds.push_back(next);
        }
        // An old-style JPEG stream, as an EXIF block's thumbnail is.
        const bool jpeg = jpeg_offset && jpeg_length;
        if (jpeg) {
            for_each_pair(*jpeg_offset, *jpeg_length,
                          [&](std::uint64_t from, std::uint64_t length) { reach(from, length); });
        }
        if (!offsets) {
            return jpeg;
        }
        if (!byte_counts || byte_counts->count != offsets->count) {
            fail("the IFD at " + std::to_string(at) +
                 " does not give a byte count for each strip or tile");
            return false;
        }
        for_each_pair(*offsets, *byte_counts,
                      [&](std::uint64_t from, std::uint64_t length) { reach(from, length); });
        return true;
    }

    // Calls `step` with the values of two arrays of offsets or byte counts,
    // side by side (an entry with itself for one array). Its values are
    // SHORT, LONG or IFD numbers.
    template <typename Step>
    void for_each_pair(const Entry& first, const Entry& second, Step step) {
        for (const Entry* entry : {&first, &second}) {
            if (entry->type != kShort && entry->type != kLong && entry->type != kIfd) {
                fail("the tag " + std::to_string(entry->tag) + " at " +
                     std::to_string(entry->field_at - 8) + " has values of type " +
                     std::to_string(entry->type));
                return;
            }
        }
        std::array<std::uint64_t, kValuesAtATime> a{}, b{};
        for (std::uint64_t i = 0; i < first.count && !problem_;) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(first.count - i, kValuesAtATime));
            if (!read_values(first, i, std::span(a).first(n)) ||
                !read_values(second, i, std::span(b).first(n))) {
                return;
            }
            for (std::size_t k = 0; k < n; ++k) {
                step(a[k], b[k]);
            }
            i += n;
        }
    }

    // The values [from, from + out.size()) of the entry's array, which lies
    // in its value field where it fits and elsewhere at the offset there.
    bool read_values(const Entry& entry, std::uint64_t from, std::span<std::uint64_t> out) {
        const std::uint64_t width = type_bytes(entry.type);
        std::uint64_t at = entry.field_at;
        if (width * entry.count > 4) {
            const auto field = view_exactly(source_, entry.field_at, 4);
            at = start_ + number(field, 0, 4);
        }
        const auto bytes =
            view_exactly(source_, at + from * width, static_cast<std::size_t>(out.size() * width));
        if (bytes.empty()) {
            fail("the data file ends inside the values of the tag " + std::to_string(entry.tag) +
                     " at " + std::to_string(at),
                 true);
            return false;
        }
        for (std::size_t k = 0; k < out.size(); ++k) {
            out[k] =
                number(bytes, static_cast<std::size_t>(k * width), static_cast<std::size_t>(width));
        }
        return true;
    }

    // Takes [at, at + bytes) for an IFD, unless an IFD read before lies
    // there.
    bool claim(std::uint64_t at, std::uint64_t bytes) {
        const auto after = ifds_.upper_bound(at);
        if (after != ifds_.end() && after->first < at + bytes) {
            return false;
        }
        if (after != ifds_.begin() && std::prev(after)->second > at) {
            return false;
        }
        ifds_.emplace(at, at + bytes);
        return true;
    }

    ByteSource& source_;
    std::uint64_t start_;
    bool big_endian_;
    std::uint64_t reach_;
    std::map<std::uint64_t, std::uint64_t> ifds_;  // each IFD's start and end
    std::optional<Problem> problem_;
};

WalkedEnd walk_tiff(ByteSource& source, std::uint64_t start) {
    if (!tiff_begins(source, start)) {
        return {
            .length = std::nullopt, .structure = Structure::broken, .problem = "no TIFF header"};
    }
    return TiffWalk(source, start).walk();
}

}  // namespace

bool tiff_begins(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kHeader);
    return !header.empty() && (spells(header, 0, kLittle) || spells(header, 0, kBig));
}

std::unique_ptr<FormatWalker> tiff_walker(ByteSource& source) {
    return std::make_unique<SeparateWalks<walk_tiff>>(source);
}

}  // namespace carving
