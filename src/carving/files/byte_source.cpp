#include "carving/files/byte_source.h"

#include <algorithm>
#include <cstring>

#include "carving/files/error.h"
#include "carving/files/page_reads.h"

namespace carving {
namespace {

// The most a walk that goes forward gets read ahead of the bytes it asks for.
constexpr std::size_t kMostAhead = std::size_t{128} << 10;
// Room for the most a view asks for, the rest of its last page and what is
// read ahead of it.
constexpr std::size_t kWindowBytes = ByteSource::kMostViewed + kReadPageBytes + kMostAhead;

}  // namespace

Extent ByteSource::next_data(std::uint64_t offset) {
    return {std::min(offset, size()), size()};
}

std::span<const std::byte> MemorySource::view(std::uint64_t offset, std::size_t length) {
    if (offset >= bytes_.size()) {
        return {};
    }
    const auto at = static_cast<std::size_t>(offset);
    return bytes_.subspan(at, std::min({length, kMostViewed, bytes_.size() - at}));
}

FileSource::FileSource(const FileDescriptor& file)
    : file_(file),
      size_(file.size()),
      window_(std::make_unique_for_overwrite<std::byte[]>(kWindowBytes)),
      extents_(file, size_) {}

std::span<const std::byte> FileSource::view(std::uint64_t offset, std::size_t length) {
    if (offset >= size_) {
        return {};
    }
    const std::uint64_t end =
        std::min<std::uint64_t>(offset + std::min(length, kMostViewed), size_);
    const std::uint64_t window_end = window_start_ + window_length_;
    const bool goes_on = window_length_ > 0 && offset >= window_start_ && offset <= window_end;
    if (!goes_on) {
        window_start_ = offset;
        window_length_ = 0;
        ahead_ = 0;
    } else if (end - window_start_ > kWindowBytes) {
        // Keep what is held from `offset` on, at the window's start.
        const auto kept = static_cast<std::size_t>(window_end - offset);
        std::memmove(window_.get(), window_.get() + (offset - window_start_), kept);
        window_start_ = offset;
        window_length_ = kept;
    }
    if (end > window_start_ + window_length_) {
        // A walk that goes on where the window ends is read ahead of, more
        // the longer it goes on, as the kernel reads ahead of a file read in
        // order; one that looks somewhere new gets the page it looks at.
        if (goes_on && may_read_ahead_) {
            ahead_ = std::clamp<std::size_t>(2 * ahead_, kReadPageBytes, kMostAhead);
        }
        fill_through(end);
    }
    const auto from = static_cast<std::size_t>(offset - window_start_);
    const std::size_t held = window_length_ - std::min(from, window_length_);
    return {window_.get() + from, std::min(static_cast<std::size_t>(end - offset), held)};
}

void FileSource::fill_through(std::uint64_t needed_end) {
    const std::uint64_t read_end = std::min(
        {size_, page_of(needed_end - 1) + kReadPageBytes + ahead_, window_start_ + kWindowBytes});
    while (window_start_ + window_length_ < read_end) {
        const std::uint64_t at = window_start_ + window_length_;
        const std::span<std::byte> room(window_.get() + window_length_,
                                        static_cast<std::size_t>(read_end - at));
        std::size_t got = 0;
        try {
            got = file_.read_some_at(at, room);
        } catch (const SystemError&) {
            // Only the bytes asked for must be read; the failure may lie past
            // them, where nothing is read ahead again.
            may_read_ahead_ = false;
            ahead_ = 0;
            const std::size_t needed =
                at < needed_end ? static_cast<std::size_t>(needed_end - at) : 0;
            const PageReads pages = read_page_by_page(file_, at, room.first(needed));
            window_length_ += pages.read;
            if (pages.failure != 0) {
                throw ReadError(file_.path(), page_of(at + pages.read), pages.failure);
            }
            return;
        }
        if (got == 0) {
            return;  // the file is shorter than it was: the view holds what is left
        }
        window_length_ += got;
    }
}

Extent FileSource::next_data(std::uint64_t offset) {
    if (offset >= size_) {
        return {size_, size_};
    }
    if (offset < looked_from_ || offset >= data_.end) {
        looked_from_ = offset;
        data_ = extents_.next(offset);
    }
    return {std::max(offset, data_.begin), data_.end};
}

std::span<const std::byte> view_exactly(ByteSource& source, std::uint64_t offset,
                                        std::size_t length) {
    const std::span<const std::byte> bytes = source.view(offset, length);
    return bytes.size() == length ? bytes : std::span<const std::byte>();
}

}  // namespace carving
