#include "carving/lists/compact_numbers.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "carving/files/system_calls.h"
#include "carving/lists/run_lookup.h"

namespace carving {
namespace {

// Nonzero when value lies outside the 32-bit window of a run at base. The
// window is modular, as operator[] reads base + offset modulo 2^64. Without
// a branch, so that a loop over many values vectorises.
std::uint64_t outside_window(std::int64_t base, std::int64_t value) {
    return (static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(base)) >> 32;
}

std::uint32_t offset_in_window(std::int64_t base, std::int64_t value) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) -
                                      static_cast<std::uint64_t>(base));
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

CompactNumbers::CompactNumbers(CompactNumbers&& other) noexcept {
    *this = std::move(other);
}

CompactNumbers& CompactNumbers::operator=(CompactNumbers&& other) noexcept {
    if (this != &other) {
        chunks_ = std::move(other.chunks_);
        runs_ = std::move(other.runs_);
        size_ = other.size_;
        free_begin_ = other.free_begin_;
        free_end_ = other.free_end_;
        base_ = other.base_;
        other.clear();
    }
    return *this;
}

void CompactNumbers::FreeChunk::operator()(std::uint32_t* chunk) const noexcept {
    ::operator delete[](chunk, std::align_val_t(alignment));
}

std::span<std::uint32_t> CompactNumbers::room() {
    const Slot slot = slot_of(size_);
    if (slot.chunk == chunks_.size()) {
        const std::size_t values = slot.chunk == 0 ? kFirstChunkSize : kChunkSize;
        const std::size_t bytes = values * sizeof(std::uint32_t);
        // Aligned to its own size, a power of two: a later chunk is exactly
        // one huge page.
        // Not std::aligned_alloc, which the Windows C runtime lacks.
        std::unique_ptr<std::uint32_t[], FreeChunk> chunk(
            static_cast<std::uint32_t*>(::operator new[](bytes, std::align_val_t(bytes))),
            FreeChunk{bytes});
#ifdef MADV_HUGEPAGE
        if (slot.chunk > 0) {
            system_calls().madvise(chunk.get(), bytes,
                                   MADV_HUGEPAGE);  // advice: failing costs only speed
        }
#endif
        chunks_.push_back(std::move(chunk));
    }
    const std::size_t capacity = slot.chunk == 0 ? kFirstChunkSize : kChunkSize;
    return std::span(chunks_[slot.chunk].get() + slot.index, capacity - slot.index);
}

void CompactNumbers::append(std::span<const std::int64_t> values) {
    while (!values.empty()) {
        const std::span<std::uint32_t> free = room();
        if (runs_.empty() || outside_window(runs_.back().base, values.front()) != 0) {
            runs_.push_back({size_, base_for(values.front())});
        }
        const std::int64_t base = runs_.back().base;
        const std::size_t n = std::min(free.size(), values.size());
        // The offsets of all n first, and whether any leaves the run; then,
        // if one does, keep those before it.
        std::uint64_t outside = 0;
        for (std::size_t k = 0; k < n; ++k) {
            outside |= outside_window(base, values[k]);
            free[k] = offset_in_window(base, values[k]);
        }
        std::size_t kept = n;
        if (outside != 0) {
            kept = 1;  // the first fits: its run was chosen or made for it
            while (kept < n && outside_window(base, values[kept]) == 0) {
                ++kept;
            }
        }
        size_ += kept;
        values = values.subspan(kept);
        free_begin_ = free.data() + kept;
        free_end_ = free.data() + free.size();
        base_ = base;
    }
}

std::int64_t CompactNumbers::operator[](std::size_t index) const noexcept {
    const Run& run = run_holding(std::span(runs_), index, &Run::first);
    const Slot slot = slot_of(index);
    const std::uint32_t offset = chunks_[slot.chunk][slot.index];
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(run.base) + offset);
}

void CompactNumbers::Reader::move_on() noexcept {
    if (at_ == chunk_end_) {
        const Slot slot = slot_of(index_);
        const std::size_t capacity = slot.chunk == 0 ? kFirstChunkSize : kChunkSize;
        at_ = numbers_.chunks_[slot.chunk].get() + slot.index;
        chunk_end_ = at_ + (capacity - slot.index);
    }
    if (index_ == next_run_first_) {
        base_ = numbers_.runs_[run_].base;
        ++run_;
        next_run_first_ = run_ < numbers_.runs_.size() ? numbers_.runs_[run_].first
                                                       : std::numeric_limits<std::size_t>::max();
    }
}

void CompactNumbers::clear() noexcept {
    chunks_.clear();
    runs_.clear();
    size_ = 0;
    free_begin_ = free_end_ = nullptr;
    base_ = 0;
}

}  // namespace carving
