#include "carving/search/file_blocks.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "carving/files/data_extents.h"
#include "carving/files/error.h"
#include "carving/files/page_reads.h"
#include "carving/files/system_types.h"

namespace carving {
namespace {

// A hole at least this long comes as a block of zeros; a shorter one is
// zero bytes in the buffer, which is cheaper than an extra block.
constexpr std::uint64_t kShortestZeroBlock = std::uint64_t{64} << 10;
static_assert(kShortestZeroBlock > 2 * kMostBlockOverlap);

[[noreturn]] void throw_changed(const FileDescriptor& file) {
    throw Error("The file '" + file.path() + "' changed while it was being searched");
}

class BlockWalk {
  public:
    // `buffer` holds kSearchReadBytes + overlap bytes.
    BlockWalk(const FileDescriptor& file, std::uint64_t from, std::uint64_t size,
              std::size_t overlap, BlockScanner& scanner, std::byte* buffer)
        : file_(file),
          from_(from),
          size_(size),
          overlap_(overlap),
          scanner_(scanner),
          buffer_(buffer) {}

    // False when the scanner stopped the walk.
    bool run() {
        DataExtents extents(file_, size_);
        buffer_offset_ = from_;
        for (std::uint64_t at = from_; at < size_;) {
            const Extent data = extents.next(at);
            if (data.begin > at && !pass_hole(at, data.begin)) {
                return false;
            }
            if (!read_data(data.begin, data.end)) {
                return false;
            }
            at = data.end;
        }
        if (!hand_over(true)) {
            return false;
        }
        // A hole is not read, so a file that shrank under one is found here.
        if (file_.size() < size_) {
            throw_changed(file_);
        }
        return true;
    }

  private:
    std::size_t capacity() const noexcept { return kSearchReadBytes + overlap_; }

    // Hands over what the buffer holds that has not been handed over, and
    // keeps its last overlap_ bytes for the next block. The last block of
    // the walk is handed over even when it holds only those: what starts in
    // them is its own (a read that fails right after a hole, or a block).
    bool hand_over(bool last = false) {
        if (filled_ == carried_ && (!last || carried_ == 0)) {
            return true;
        }
        const FileBlock block{buffer_offset_, filled_, {buffer_, filled_}, last};
        if (scanner_.scan(block) == SearchFlow::stop) {
            return false;
        }
        const std::size_t keep = std::min(overlap_, filled_);
        std::memmove(buffer_, buffer_ + filled_ - keep, keep);
        buffer_offset_ += filled_ - keep;
        filled_ = carried_ = keep;
        return true;
    }

    // Room for at least one byte, handing over a full buffer first.
    bool make_room() { return filled_ < capacity() || hand_over(); }

    bool append_zeros(std::uint64_t count) {
        while (count > 0) {
            if (!make_room()) {
                return false;
            }
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, capacity() - filled_));
            std::memset(buffer_ + filled_, 0, n);
            filled_ += n;
            count -= n;
        }
        return true;
    }

    bool pass_hole(std::uint64_t begin, std::uint64_t end) {
        if (end - begin < kShortestZeroBlock) {
            return append_zeros(end - begin);
        }
        // The hole's first bytes go with the bytes before it, so that what
        // stands across its start lies inside one block; its last bytes
        // begin the next block likewise.
        if (filled_ > 0 && (!append_zeros(overlap_) || !hand_over())) {
            return false;
        }
        if (scanner_.scan(FileBlock{begin, end - begin, {}, end == size_}) == SearchFlow::stop) {
            return false;
        }
        // A hole that ends the walk was its last block: nothing is carried.
        const std::size_t carried = end == size_ ? 0 : overlap_;
        std::memset(buffer_, 0, carried);
        buffer_offset_ = end - carried;
        filled_ = carried_ = carried;
        return true;
    }

    bool read_data(std::uint64_t at, std::uint64_t end) {
        while (at < end) {
            if (!make_room()) {
                return false;
            }
            const std::size_t n =
                read_at(at, std::min<std::uint64_t>(end - at, capacity() - filled_));
            if (n == 0) {
                hand_over(true);
                throw_changed(file_);
            }
            filled_ += n;
            at += n;
        }
        return true;
    }

    // Up to `count` bytes at `at` into the buffer; 0 at the file's end.
    std::size_t read_at(std::uint64_t at, std::uint64_t count) {
        try {
            return file_.read_some_at(at, {buffer_ + filled_, static_cast<std::size_t>(count)});
        } catch (const SystemError&) {
            return read_up_to_failure(at, count);
        }
    }

    // A read failed somewhere in [at, at + count): every byte before the
    // first page that fails is handed over, and that page is named.
    std::size_t read_up_to_failure(std::uint64_t at, std::uint64_t count) {
        const PageReads got =
            read_page_by_page(file_, at, {buffer_ + filled_, static_cast<std::size_t>(count)});
        if (got.failure == 0) {
            return got.read;  // the failure did not come back
        }
        filled_ += got.read;
        hand_over(true);
        const std::uint64_t failed_at = at + got.read;
        if (file_.size() <= failed_at) {
            throw_changed(file_);
        }
        throw ReadError(file_.path(), page_of(failed_at), got.failure);
    }

    const FileDescriptor& file_;
    std::uint64_t from_;
    std::uint64_t size_;
    std::size_t overlap_;
    BlockScanner& scanner_;
    std::byte* buffer_;
    std::uint64_t buffer_offset_ = 0;  // of buffer_[0] in the file
    std::size_t filled_ = 0;
    std::size_t carried_ = 0;  // the first bytes, handed over already
};

}  // namespace

HeadingOffsets heading_offsets_in_zeros(const FileBlock& block,
                                        const HeadingPattern& heading) noexcept {
    if (!heading.takes_zeros() || block.size < heading.size()) {
        return {};
    }
    return {block.offset, block.offset + block.size - heading.size() + 1};
}

FileBlockWalker::FileBlockWalker(std::size_t overlap)
    : overlap_(std::min(overlap, kMostBlockOverlap)),
      buffer_(std::make_unique_for_overwrite<std::byte[]>(kSearchReadBytes + overlap_)) {}

bool FileBlockWalker::walk(const FileDescriptor& file, std::uint64_t from, std::uint64_t to,
                           BlockScanner& scanner) {
    return BlockWalk(file, from, to, overlap_, scanner, buffer_.get()).run();
}

bool walk_file_blocks(const FileDescriptor& file, std::uint64_t from, std::uint64_t to,
                      std::size_t overlap, BlockScanner& scanner) {
    return FileBlockWalker(overlap).walk(file, from, to, scanner);
}

}  // namespace carving
