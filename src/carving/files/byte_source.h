#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "carving/files/data_extents.h"
#include "carving/files/file_descriptor.h"

namespace carving {

// Bytes read at any offset, for the format walks: a walk asks for a view of
// the bytes it needs next and reads it before asking again.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Up to `length` bytes from `offset` on (at most kMostViewed); fewer only
    // where the source ends, none at or past its end. The view stays valid
    // until the next call. A failing read throws Error: a ReadError naming
    // the first 4 KiB page of those asked for that cannot be read.
    virtual std::span<const std::byte> view(std::uint64_t offset, std::size_t length) = 0;
    // The first stretch at or after `offset` that may hold bytes other than
    // zeros, up to the next hole; {size, size} when only zeros are left. A
    // walk that must pass a long stretch of zeros asks this instead of
    // reading them. A source that knows no holes is all data.
    virtual Extent next_data(std::uint64_t offset);

    static constexpr std::size_t kMostViewed = std::size_t{1} << 20;
};

// Bytes held in memory (a mapping, or a test's fixture), which must outlive
// the source.
class MemorySource final : public ByteSource {
  public:
    explicit MemorySource(std::span<const std::byte> bytes) noexcept : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::span<const std::byte> view(std::uint64_t offset, std::size_t length) override;

  private:
    std::span<const std::byte> bytes_;
};

// An open data file, read only where a walk asks: a view reads the bytes
// asked for that its window does not hold yet, through to the end of the
// 4 KiB page the last of them lies in (a page is read whole anyway, and
// fails whole). A walk that goes on where the window ends is read ahead of,
// up to 128 KiB, so that a walk through many small pages costs few reads;
// a read that fails there is not the walk's: the bytes asked for are read
// again alone, and from then on nothing is read ahead. So an unreadable page
// after the bytes a check needs cannot fail it. The size is taken once, when
// the source is made; holes are told by the file system.
class FileSource final : public ByteSource {
  public:
    explicit FileSource(const FileDescriptor& file);
    std::uint64_t size() const override { return size_; }
    std::span<const std::byte> view(std::uint64_t offset, std::size_t length) override;
    Extent next_data(std::uint64_t offset) override;

  private:
    // Reads from the window's end on until it holds the bytes through
    // `needed_end`, the rest of that page and ahead_ more where it has room.
    void fill_through(std::uint64_t needed_end);

    const FileDescriptor& file_;
    std::uint64_t size_;
    std::unique_ptr<std::byte[]> window_;
    std::uint64_t window_start_ = 0;
    std::size_t window_length_ = 0;
    std::size_t ahead_ = 0;  // read past the page of the bytes asked for
    bool may_read_ahead_ = true;
    DataExtents extents_;
    // The file system said that [looked_from_, data_.begin) is a hole and
    // data_ is data.
    std::uint64_t looked_from_ = 0;
    Extent data_;
};

// Exactly `length` bytes at `offset` (length at most kMostViewed), or an
// empty view when the source ends first.
std::span<const std::byte> view_exactly(ByteSource& source, std::uint64_t offset,
                                        std::size_t length);

}  // namespace carving
