#include "compact_numbers.h"

#include <algorithm>
#include <limits>

namespace carving {
namespace {

// Offset of value from base if it fits the 32-bit window of a run.
bool fits(std::int64_t base, std::int64_t value, std::uint32_t& offset) {
    if (value < base) {
        return false;
    }
    const auto distance = static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(base);
    if (distance > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    offset = static_cast<std::uint32_t>(distance);
    return true;
}

// A new run's base sits below its first value so that values somewhat
// smaller than the first (an unordered list) still fit the run.
std::int64_t base_for(std::int64_t value) {
    constexpr std::int64_t kSlack = std::int64_t{1} << 30;
    return value < std::numeric_limits<std::int64_t>::min() + kSlack
               ? std::numeric_limits<std::int64_t>::min()
               : value - kSlack;
}

}  // namespace

void CompactNumbers::push_back(std::int64_t value) {
    std::uint32_t offset = 0;
    if (runs_.empty() || !fits(runs_.back().base, value, offset)) {
        runs_.push_back({size_, base_for(value)});
        fits(runs_.back().base, value, offset);
    }
    if (size_ % kChunkSize == 0) {
        chunks_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(kChunkSize));
    }
    chunks_.back()[size_ % kChunkSize] = offset;
    ++size_;
}

std::int64_t CompactNumbers::operator[](std::size_t index) const noexcept {
    auto run = std::upper_bound(runs_.begin(), runs_.end(), index,
                                [](std::size_t i, const Run& r) { return i < r.first; });
    --run;
    const std::uint32_t offset = chunks_[index / kChunkSize][index % kChunkSize];
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(run->base) + offset);
}

void CompactNumbers::clear() noexcept {
    chunks_.clear();
    runs_.clear();
    size_ = 0;
}

}  // namespace carving
