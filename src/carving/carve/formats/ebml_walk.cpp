// Matroska and WebM: EBML elements, each an ID and a size written as
// variable-length integers (the count of leading zero bits of the first byte
// says how many more bytes follow), then the data. A file is the EBML header
// element, whose DocType names it, then one Segment. A Segment or a Cluster
// written live may give its size as unknown (all value bits ones): it ends
// where the elements that follow stop being its children.

#include <algorithm>
#include <array>
#include <bit>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/carve/formats/walk_results.h"

namespace carving {
namespace {

constexpr std::uint32_t kEbmlId = 0x1A45DFA3;
constexpr std::uint32_t kDocTypeId = 0x4282;
constexpr std::uint32_t kSegmentId = 0x18538067;
constexpr std::uint32_t kClusterId = 0x1F43B675;
constexpr std::uint64_t kLongestHeader = 4096;
// Void and CRC-32 may stand among the children of any element.
constexpr std::array<std::uint32_t, 10> kSegmentChildren{
    0x114D9B74, 0x1549A966, 0x1654AE6B, kClusterId, 0x1C53BB6B,
    0x1941A469, 0x1043A770, 0x1254C367, 0xEC,       0xBF};
constexpr std::array<std::uint32_t, 9> kClusterChildren{0xE7, 0x5854, 0xA7, 0xAB, 0xA3,
                                                        0xA0, 0xAF,   0xEC, 0xBF};

struct Element {
    std::uint32_t id;
    std::uint64_t data;                // where its data begins
    std::optional<std::uint64_t> end;  // nothing: its size is unknown
};

// A variable-length integer at bytes[at]: its length (0 where it is none of
// at most `longest` bytes) and its value, the length marker kept for an ID
// and dropped for a size.
struct Vint {
    std::size_t length = 0;
    std::uint64_t value = 0;
    bool all_ones = false;
};

Vint read_vint(std::span<const std::byte> bytes, std::size_t at, std::size_t longest,
               bool keep_marker) {
    if (at >= bytes.size()) {
        return {};
    }
    const auto first = static_cast<unsigned>(bytes[at]);
    const std::size_t length = static_cast<std::size_t>(std::countl_zero(first) - 23);
    if (first == 0 || length > longest || at + length > bytes.size()) {
        return {};
    }
    std::uint64_t value = read_big_endian(bytes, at, length);
    const std::uint64_t marker = std::uint64_t{1} << (7 * length);
    if (!keep_marker) {
        value -= marker;
    }
    return {.length = length, .value = value, .all_ones = (value | marker) == 2 * marker - 1};
}

// The element whose header stands at `at`, or nothing where none does.
std::optional<Element> element_at(ByteSource& source, std::uint64_t at) {
    const auto bytes = source.view(at, 12);
    const Vint id = read_vint(bytes, 0, 4, true);
    const Vint size = read_vint(bytes, id.length, 8, false);
    if (id.length == 0 || size.length == 0) {
        return std::nullopt;
    }
    const std::uint64_t data = at + id.length + size.length;
    if (size.all_ones) {
        return Element{.id = static_cast<std::uint32_t>(id.value), .data = data, .end = {}};
    }
    if (size.value > UINT64_MAX - data) {
        return std::nullopt;
    }
    return Element{
        .id = static_cast<std::uint32_t>(id.value), .data = data, .end = data + size.value};
}

template <std::size_t N>
bool is_one_of(const std::array<std::uint32_t, N>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The EBML header at `start` if its DocType is "matroska" or "webm".
std::optional<Element> file_header(ByteSource& source, std::uint64_t start) {
    const std::optional<Element> header = element_at(source, start);
    if (!header || header->id != kEbmlId || !header->end || *header->end - start > kLongestHeader) {
        return std::nullopt;
    }
    for (std::uint64_t at = header->data; at < *header->end;) {
        const std::optional<Element> child = element_at(source, at);
        if (!child || !child->end || *child->end > *header->end) {
            return std::nullopt;
        }
        if (child->id == kDocTypeId) {
            const auto text = view_exactly(source, child->data, *child->end - child->data);
            std::string type(reinterpret_cast<const char*>(text.data()), text.size());
            type.erase(std::find(type.begin(), type.end(), '\0'), type.end());
            return type == "matroska" || type == "webm" ? header : std::nullopt;
        }
        at = *child->end;
    }
    return std::nullopt;
}

// One walk of a file from its EBML header.
class ElementWalk {
  public:
    ElementWalk(ByteSource& source, std::uint64_t start) : source_(source), start_(start) {}

    WalkedEnd walk() {
        const std::optional<Element> header = file_header(source_, start_);
        if (!header) {
            return no_end("no EBML header of a Matroska or WebM file");
        }
        const std::optional<Element> segment = element_at(source_, *header->end);
        if (!segment || segment->id != kSegmentId) {
            return no_end("no Segment after the EBML header, at " + std::to_string(*header->end));
        }
        const std::uint64_t end = children_end(*segment, kSegmentChildren);
        if (!problem_.empty()) {
            return broken_end(end - start_, problem_);
        }
        return checked_end(end - start_);
    }

  private:
    // Where the children of `parent` end: its size's end where it has one
    // (after checking that they fill it), or the first element that is none
    // of its `children`.
    template <std::size_t N>
    std::uint64_t children_end(const Element& parent,
                               const std::array<std::uint32_t, N>& children) {
        if (parent.end && *parent.end > source_.size()) {
            problem_ = ends_inside(parent.data);
            return *parent.end;
        }
        const std::uint64_t bound = parent.end.value_or(source_.size());
        std::uint64_t at = parent.data;
        while (at < bound && problem_.empty()) {
            const std::optional<Element> child = element_at(source_, at);
            if (!child || !is_one_of(children, child->id)) {
                if (parent.end) {
                    problem_ = "no child element at " + std::to_string(at) + " in the element at " +
                               std::to_string(parent.data);
                }
                break;
            }
            if (!child->end && child->id != kClusterId) {
                problem_ = "the element at " + std::to_string(at) + " has no size";
                break;
            }
            at = child->end ? *child->end : children_end(*child, kClusterChildren);
            if (at > bound) {
                problem_ = parent.end ? "the element at " + std::to_string(child->data) +
                                            " runs past its parent's end"
                                      : ends_inside(child->data);
            }
        }
        return parent.end ? *parent.end : at;
    }

    static std::string ends_inside(std::uint64_t at) {
        return "the data file ends inside the element whose data begins at " + std::to_string(at);
    }

    ByteSource& source_;
    std::uint64_t start_;
    std::string problem_;
};

class EbmlWalker final : public FormatWalker {
  public:
    explicit EbmlWalker(ByteSource& source) : source_(source) {}

    WalkedEnd walk(std::uint64_t start) override { return ElementWalk(source_, start).walk(); }

  private:
    ByteSource& source_;
};

}  // namespace

bool ebml_begins(ByteSource& source, std::uint64_t start) {
    return file_header(source, start).has_value();
}

std::unique_ptr<FormatWalker> ebml_walker(ByteSource& source) {
    return std::make_unique<EbmlWalker>(source);
}

}  // namespace carving
