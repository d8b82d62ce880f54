// PDF: "%PDF-" and a version, the body, a cross-reference section, the
// trailer, "startxref", the section's offset and "%%EOF". An incremental
// update appends another body, section and trailer, each with its own
// "startxref" and "%%EOF"; the file ends after the last of them.

#include <algorithm>
#include <string_view>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"

namespace carving {
namespace {

constexpr std::string_view kStartXref = "startxref";
constexpr std::string_view kEof = "%%EOF";
constexpr std::size_t kLongestMark = kStartXref.size();
// The digits of a "startxref" offset and the white space around them.
constexpr std::size_t kOffsetText = 32;

std::string_view text_of(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool is_white(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// What the scan found so far.
struct Marks {
    std::optional<std::uint64_t> startxref;   // the latest one
    std::optional<std::uint64_t> eof;         // the end after the latest %%EOF that counts
    std::optional<std::uint64_t> its_xref;    // the startxref that %%EOF closes
    std::optional<std::uint64_t> next_start;  // where another PDF begins
};

class PdfWalker final : public FormatWalker {
  public:
    explicit PdfWalker(ByteSource& source) : source_(source) {}

    void limit_to(std::uint64_t most) override { most_ = most; }

    WalkedEnd walk(std::uint64_t start) override {
        if (!pdf_begins(source_, start)) {
            return broken_walk("no PDF header");
        }
        const std::uint64_t reach = start + std::min(most_, source_.size() - start);
        const Marks marks = scan(start, reach);
        if (!marks.eof && !marks.next_start && reach == source_.size()) {
            return {.length = reach - start,
                    .structure = Structure::truncated,
                    .problem = "the data file ends before its \"%%EOF\""};
        }
        if (!marks.eof) {
            return broken_walk(
                "no \"%%EOF\" after a \"startxref\" " +
                (marks.next_start
                     ? "before the PDF at " + std::to_string(*marks.next_start)
                     : std::string("within ") + std::to_string(reach - start) + " bytes"));
        }
        const std::uint64_t length = *marks.eof - start;
        if (!points_to_xref(start, *marks.its_xref, *marks.eof)) {
            return broken_walk("the offset after its last \"startxref\", at " +
                                   std::to_string(*marks.its_xref) +
                                   ", is no cross-reference section's",
                               length);
        }
        return checked_walk(length);
    }

  private:
    // One forward pass over [start + 5, reach), block by block, until another
    // PDF begins. A mark is taken in the block it begins in; blocks overlap by
    // the longest mark's length less one. Holes hold no mark.
    Marks scan(std::uint64_t start, std::uint64_t reach) {
        Marks marks;
        for (std::uint64_t at = start + 5; at < reach;) {
            const Extent data = source_.next_data(at);
            if (data.begin > at) {
                at = std::min(data.begin, reach);
                continue;
            }
            const std::uint64_t block_end =
                std::min({reach, data.end, at + ByteSource::kMostViewed});
            const auto block = source_.view(at, static_cast<std::size_t>(block_end - at));
            if (block.empty()) {
                break;
            }
            const bool last = at + block.size() >= reach;
            const std::size_t takes =
                last ? block.size() : block.size() - std::min(block.size(), kLongestMark - 1);
            if (scan_block(at, text_of(block), takes, marks)) {
                break;
            }
            at += std::max<std::size_t>(takes, 1);
        }
        return marks;
    }

    // Takes the marks that begin in the first `takes` bytes of the block at
    // `at`; true where another PDF begins there. The block holds the line end
    // after a "%%EOF" where the data does.
    bool scan_block(std::uint64_t at, std::string_view text, std::size_t takes, Marks& marks) {
        std::size_t percent = text.find('%');
        std::size_t startxref = text.find(kStartXref);
        while (std::min(percent, startxref) < takes) {
            if (startxref < percent) {
                marks.startxref = at + startxref;
                startxref = text.find(kStartXref, startxref + 1);
                continue;
            }
            const std::string_view rest = text.substr(percent);
            if (rest.starts_with(kEof) && marks.startxref) {
                marks.its_xref = marks.startxref;
                marks.startxref.reset();
                marks.eof = at + percent + kEof.size() + line_end(rest.substr(kEof.size()));
            } else if (rest.starts_with("%PDF-") && pdf_begins(source_, at + percent)) {
                marks.next_start = at + percent;
                return true;  // that check's read ended the block's view
            }
            percent = text.find('%', percent + 1);
        }
        return false;
    }

    // The length of the line end (CR, LF or CR LF) that `text` begins with.
    static std::size_t line_end(std::string_view text) {
        if (text.starts_with("\r\n")) {
            return 2;
        }
        return text.starts_with('\r') || text.starts_with('\n') ? 1 : 0;
    }

    // Whether the offset after the "startxref" at `mark` leads, from the PDF's
    // start, to "xref" or to an object (a cross-reference stream) before its end.
    bool points_to_xref(std::uint64_t start, std::uint64_t mark, std::uint64_t end) {
        const std::string_view text = text_of(source_.view(mark + kLongestMark, kOffsetText));
        std::size_t i = 0;
        while (i < text.size() && is_white(text[i])) {
            ++i;
        }
        std::uint64_t offset = 0;
        const std::size_t digits = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i - digits < 18; ++i) {
            offset = offset * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        if (i == digits || offset >= end - start) {
            return false;
        }
        const std::string_view there = text_of(source_.view(start + offset, 4));
        return there.starts_with("xref") || (!there.empty() && there[0] >= '0' && there[0] <= '9');
    }

    ByteSource& source_;
    std::uint64_t most_ = UINT64_MAX;
};

}  // namespace

bool pdf_begins(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, 8);
    const auto digit = [&](std::size_t at) {
        return header[at] >= std::byte{'0'} && header[at] <= std::byte{'9'};
    };
    return !header.empty() && spells(header, 0, "%PDF-") && digit(5) &&
           header[6] == std::byte{'.'} && digit(7);
}

std::unique_ptr<FormatWalker> pdf_walker(ByteSource& source) {
    return std::make_unique<PdfWalker>(source);
}

}  // namespace carving
