#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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
    // until the next call. A failing read throws Error.
    virtual std::span<const std::byte> view(std::uint64_t offset, std::size_t length) = 0;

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

// An open data file, read through a window of kMostViewed bytes, so that a
// walk over many small pages costs one read a window. The size is taken once,
// when the source is made.
class FileSource final : public ByteSource {
  public:
    explicit FileSource(const FileDescriptor& file);
    std::uint64_t size() const override { return size_; }
    std::span<const std::byte> view(std::uint64_t offset, std::size_t length) override;

  private:
    const FileDescriptor& file_;
    std::uint64_t size_;
    std::unique_ptr<std::byte[]> window_;
    std::uint64_t window_start_ = 0;
    std::size_t window_length_ = 0;
};

// Exactly `length` bytes at `offset` (length at most kMostViewed), or an
// empty view when the source ends first.
std::span<const std::byte> view_exactly(ByteSource& source, std::uint64_t offset,
                                        std::size_t length);

}  // namespace carving
