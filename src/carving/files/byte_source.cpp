#include "carving/files/byte_source.h"

#include <algorithm>

namespace carving {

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
      window_(std::make_unique_for_overwrite<std::byte[]>(kMostViewed)) {}

std::span<const std::byte> FileSource::view(std::uint64_t offset, std::size_t length) {
    length = std::min(length, kMostViewed);
    if (offset >= size_) {
        return {};
    }
    const std::uint64_t wanted_end = std::min<std::uint64_t>(offset + length, size_);
    if (offset < window_start_ || wanted_end > window_start_ + window_length_) {
        window_start_ = offset;
        window_length_ = 0;
        const std::span<std::byte> window(window_.get(), kMostViewed);
        while (window_length_ < kMostViewed) {
            const std::size_t got =
                file_.read_some_at(offset + window_length_, window.subspan(window_length_));
            if (got == 0) {
                break;
            }
            window_length_ += got;
        }
    }
    const auto from = static_cast<std::size_t>(offset - window_start_);
    return {window_.get() + from,
            std::min<std::size_t>(length, window_length_ - std::min(from, window_length_))};
}

std::span<const std::byte> view_exactly(ByteSource& source, std::uint64_t offset,
                                        std::size_t length) {
    const std::span<const std::byte> bytes = source.view(offset, length);
    return bytes.size() == length ? bytes : std::span<const std::byte>();
}

}  // namespace carving
