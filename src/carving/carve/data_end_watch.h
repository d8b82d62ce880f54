#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "carving/files/byte_source.h"

namespace carving {

// A byte source that tells whether a walk over it wanted bytes the data file
// does not hold: a view from its end on, or a short view (a header's bytes)
// that runs past it. A walk that breaks after that broke on the data file's
// end, not on its own structure: its file is truncated. Long views, which a
// walk asks for to search ahead, may run past the end without saying so.
class DataEndWatch final : public ByteSource {
  public:
    explicit DataEndWatch(ByteSource& source) noexcept : source_(source) {}

    std::uint64_t size() const override { return source_.size(); }
    std::span<const std::byte> view(std::uint64_t offset, std::size_t length) override {
        const std::uint64_t size = source_.size();
        if (offset >= size || (length <= kLongestHeader && length > size - offset)) {
            wanted_past_end_ = true;
        }
        return source_.view(offset, length);
    }
    Extent next_data(std::uint64_t offset) override { return source_.next_data(offset); }

    // Whether a view wanted bytes past the end since the last reset().
    bool wanted_past_end() const noexcept { return wanted_past_end_; }
    void reset() noexcept { wanted_past_end_ = false; }

  private:
    // The most bytes a walk reads as one header or field.
    static constexpr std::size_t kLongestHeader = 64;

    ByteSource& source_;
    bool wanted_past_end_ = false;
};

}  // namespace carving
