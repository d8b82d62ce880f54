// RIFF and IFF files: a header naming the file's size, then a list of chunks
// (id, size, data, a pad byte after data of odd size).

#include <algorithm>
#include <array>
#include <deque>
#include <limits>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"

namespace carving {
namespace {

constexpr std::uint64_t kSizeInDs64 = 0xFFFFFFFF;
constexpr std::uint64_t kFirstChunk = 12;
constexpr std::uint64_t kChunkHeader = 8;
// Marks a chain keeps at most (8 bytes each); past that it keeps every
// other one.
constexpr std::size_t kMostMarks = std::size_t{1} << 17;
static_assert(kMostMarks % 2 == 0);

const std::string kNoEndThere = "its chunk list does not end where its header says";

struct ChunkList {
    bool big_endian = false;
    // For RF64 and BW64: the data chunk's size when its field reads 0xFFFFFFFF.
    std::optional<std::uint64_t> data_size_in_ds64;
    friend bool operator==(const ChunkList&, const ChunkList&) = default;
};

std::uint64_t read_size(std::span<const std::byte> bytes, std::size_t at, bool big_endian) {
    return big_endian ? read_big_endian(bytes, at, 4) : read_little_endian(bytes, at, 4);
}

// Where a chain of chunks got to: the first chunk at or after the offset
// asked for, or nothing with the problem that ends the chain before it.
struct Reached {
    std::optional<std::uint64_t> at;
    std::string problem;
};

// The offset after the chunk at `at` (the greatest offset when its size
// reaches past any), or nothing with the problem that stops the list there.
std::optional<std::uint64_t> after_chunk(ByteSource& source, std::uint64_t at,
                                         const ChunkList& list, std::string& problem) {
    const auto header = view_exactly(source, at, kChunkHeader);
    if (header.empty()) {
        problem = kNoEndThere;
        return std::nullopt;
    }
    if (read_little_endian(header, 0, 4) == 0) {
        problem = "its chunk list breaks at " + std::to_string(at) +
                  ", where a chunk's id is four zero bytes";
        return std::nullopt;
    }
    std::uint64_t size = read_size(header, 4, list.big_endian);
    if (size == kSizeInDs64 && list.data_size_in_ds64 && spells(header, 0, "data")) {
        size = *list.data_size_in_ds64;
    }
    if (size > std::numeric_limits<std::uint64_t>::max() - at - kChunkHeader - 1) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return at + kChunkHeader + size + size % 2;
}

// One chain of chunks: from its first chunk on, each chunk's size gives where
// the next one begins, so that the lists of files nested in one another may
// run along the same chain. Its front is stepped once, as far as any walk
// asked; what lies behind the front is found again from the marks it left
// (every stride-th chunk, at most kMostMarks of them) and from the latest
// chunks walks reached, stepping at most a stride of chunks again.
class ChunkChain {
  public:
    // Which walk's point a reach moves: where a list starts or ends.
    enum class Point { list_start, list_end };

    ChunkChain(ByteSource& source, std::uint64_t first, const ChunkList& list)
        : source_(source), list_(list), front_(first), marks_{first} {
        reached_.fill(first);
    }

    const ChunkList& list() const noexcept { return list_; }

    // Whether a chunk of the chain begins at `at`. The chain is not stepped
    // past its front for it: a list that begins there is a chain of its own.
    bool holds(std::uint64_t at) {
        return at >= marks_.front() && at <= front_ && reach(at, Point::list_start).at == at;
    }

    // The first chunk at or after `target`.
    Reached reach(std::uint64_t target, Point point) {
        Reached reached = target >= front_ ? step_front(target) : step_behind(target);
        if (reached.at) {
            reached_[static_cast<std::size_t>(point)] = *reached.at;
        }
        return reached;
    }

    // Walks start at `at` or later from now on.
    void forget_before(std::uint64_t at) {
        while (marks_.size() > 1 && marks_[1] <= at) {
            marks_.pop_front();
        }
    }

  private:
    Reached step_front(std::uint64_t target) {
        while (front_ < target && problem_.empty()) {
            const std::optional<std::uint64_t> next = after_chunk(source_, front_, list_, problem_);
            if (next) {
                front_ = *next;
                mark();
            }
        }
        return front_ >= target ? Reached{front_, {}} : Reached{std::nullopt, problem_};
    }

    // Steps again from the latest known chunk at or before `target`.
    Reached step_behind(std::uint64_t target) {
        const auto mark = std::upper_bound(marks_.begin(), marks_.end(), target);
        std::uint64_t at = mark == marks_.begin() ? 0 : *std::prev(mark);
        for (const std::uint64_t known : reached_) {
            at = known <= target ? std::max(at, known) : at;
        }
        std::string problem;
        while (at < target) {
            const std::optional<std::uint64_t> next = after_chunk(source_, at, list_, problem);
            if (!next) {
                return {std::nullopt, problem};  // the source changed under the chain
            }
            at = *next;
        }
        return {at, {}};
    }

    void mark() {
        if (++since_mark_ < stride_) {
            return;
        }
        since_mark_ = 0;
        marks_.push_back(front_);
        if (marks_.size() == kMostMarks) {
            std::deque<std::uint64_t> kept;
            for (std::size_t i = 0; i < marks_.size(); i += 2) {
                kept.push_back(marks_[i]);
            }
            marks_ = std::move(kept);
            since_mark_ = stride_;  // the last mark was dropped
            stride_ *= 2;
        }
    }

    ByteSource& source_;
    ChunkList list_;
    std::uint64_t front_;
    std::string problem_;  // why the chain cannot be stepped past its front
    std::deque<std::uint64_t> marks_;
    std::uint64_t stride_ = 1;
    std::uint64_t since_mark_ = 0;
    std::array<std::uint64_t, 2> reached_{};
};

// A file's header: its length (8 + the size it gives) and how its chunk list
// is read, or nothing with the problem said.
struct Header {
    std::optional<std::uint64_t> length;
    ChunkList list;
    std::string problem;
};

Header no_header(std::string problem) {
    return {.length = std::nullopt, .list = {}, .problem = std::move(problem)};
}

Header riff_header(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kFirstChunk);
    if (header.empty() || !riff_begins(source, start)) {
        return no_header("no RIFF, RIFX, RF64 or BW64 header whose size can be read");
    }
    const bool big_endian = spells(header, 0, "RIFX");
    const std::uint64_t size = read_size(header, 4, big_endian);
    if (spells(header, 0, "RIFF") || big_endian) {
        if (size < 4 || size == kSizeInDs64) {
            return no_header("a RIFF header whose size cannot be right");
        }
        return {.length = size + 8,
                .list = {.big_endian = big_endian, .data_size_in_ds64 = std::nullopt},
                .problem = {}};
    }
    // The ds64 chunk: id, size, then the 64-bit RIFF size and data size.
    const auto ds64 = view_exactly(source, start, 36);
    if (size != kSizeInDs64 || ds64.empty() || !spells(ds64, 12, "ds64")) {
        return no_header("an RF64 or BW64 header without its ds64 chunk");
    }
    const std::uint64_t riff_size = read_little_endian(ds64, 20, 8);
    if (riff_size < 4 || riff_size > std::numeric_limits<std::uint64_t>::max() - 9) {
        return no_header("an RF64 or BW64 header whose size cannot be right");
    }
    return {.length = riff_size + 8,
            .list = {.big_endian = false, .data_size_in_ds64 = read_little_endian(ds64, 28, 8)},
            .problem = {}};
}

Header form_header(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kFirstChunk);
    if (header.empty() || !spells(header, 0, "FORM")) {
        return no_header("no FORM header whose size can be read");
    }
    const std::uint64_t size = read_big_endian(header, 4, 4);
    if (size < 4) {
        return no_header("a FORM header whose size cannot be right");
    }
    return {.length = size + 8,
            .list = {.big_endian = true, .data_size_in_ds64 = std::nullopt},
            .problem = {}};
}

// The files of one header format, each of the length its header gives, their
// chunk lists walked along chains shared between walks.
class ChunkListWalker final : public FormatWalker {
  public:
    using ReadHeader = Header (*)(ByteSource&, std::uint64_t);

    ChunkListWalker(ByteSource& source, ReadHeader read_header)
        : source_(source), read_header_(read_header) {}

    WalkedEnd walk(std::uint64_t start) override {
        const Header header = read_header_(source_, start);
        if (!header.length) {
            return {
                .length = std::nullopt, .structure = Structure::broken, .problem = header.problem};
        }
        const std::uint64_t length = *header.length;
        WalkedEnd end{.length = length, .structure = Structure::checked, .problem = {}};
        if (length > source_.size() - std::min(start, source_.size())) {
            end.structure = Structure::truncated;
            end.problem = "the data file ends inside it";
            return end;
        }
        const std::uint64_t declared_end = start + length;
        const Reached walked = chain_for(start + kFirstChunk, header.list)
                                   .reach(declared_end, ChunkChain::Point::list_end);
        if (walked.at == declared_end) {
            return end;
        }
        if (walked.at == declared_end + 1) {
            // The last chunk is of odd size and the header counts no pad byte
            // after it: the file has one only if the next byte is that pad.
            const auto pad = view_exactly(source_, declared_end, 1);
            if (!pad.empty() && pad[0] == std::byte{0}) {
                end.length = length + 1;
            }
            return end;
        }
        end.structure = Structure::broken;
        end.problem = walked.at ? kNoEndThere : walked.problem;
        return end;
    }

  private:
    // The chain the list that begins at `first` runs along: the one walked
    // before when that holds a chunk there, a new one otherwise.
    ChunkChain& chain_for(std::uint64_t first, const ChunkList& list) {
        if (chain_ && chain_->list() == list && chain_->holds(first)) {
            chain_->forget_before(first);
        } else {
            chain_.emplace(source_, first, list);
        }
        return *chain_;
    }

    ByteSource& source_;
    ReadHeader read_header_;
    std::optional<ChunkChain> chain_;
};

}  // namespace

bool riff_begins(ByteSource& source, std::uint64_t start) {
    const auto id = view_exactly(source, start, 4);
    return !id.empty() && (spells(id, 0, "RIFF") || spells(id, 0, "RIFX") ||
                           spells(id, 0, "RF64") || spells(id, 0, "BW64"));
}

bool form_begins(ByteSource& source, std::uint64_t start) {
    const auto id = view_exactly(source, start, 4);
    return !id.empty() && spells(id, 0, "FORM");
}

std::unique_ptr<FormatWalker> riff_walker(ByteSource& source) {
    return std::make_unique<ChunkListWalker>(source, &riff_header);
}

std::unique_ptr<FormatWalker> form_walker(ByteSource& source) {
    return std::make_unique<ChunkListWalker>(source, &form_header);
}

}  // namespace carving
