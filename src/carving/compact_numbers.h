#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace carving {

// An append-only sequence of 64-bit signed values that costs about four
// bytes a value when neighbouring values lie within 4 GiB of each other, as
// the ascending positions of a search do. Values are kept as 32-bit offsets
// from the base of their run; a value outside the current run's window
// starts a new run. Storage grows in fixed chunks, so appending never copies
// what is already held and memory never doubles on growth.
class CompactNumbers {
  public:
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    void push_back(std::int64_t value);
    std::int64_t operator[](std::size_t index) const noexcept;
    void clear() noexcept;

  private:
    static constexpr std::size_t kChunkSize = std::size_t{1} << 16;
    struct Run {
        std::size_t first;  // index of the run's first value
        std::int64_t base;
    };

    std::vector<std::unique_ptr<std::uint32_t[]>> chunks_;
    std::vector<Run> runs_;
    std::size_t size_ = 0;
};

}  // namespace carving
