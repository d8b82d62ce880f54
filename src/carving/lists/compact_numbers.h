#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace carving {

// An append-only sequence of 64-bit signed values that costs about four
// bytes a value when neighbouring values lie within 4 GiB of each other, as
// the ascending positions of a search do. Values are kept as 32-bit offsets
// from the base of their run; a value outside the current run's window
// starts a new run. Storage grows in chunks, so appending never copies what
// is already held and memory never doubles on growth.
class CompactNumbers {
  public:
    CompactNumbers() = default;
    // The source is left empty.
    CompactNumbers(CompactNumbers&& other) noexcept;
    CompactNumbers& operator=(CompactNumbers&& other) noexcept;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    void push_back(std::int64_t value) {
        // Most values land in the current chunk and run.
        const std::uint64_t offset =
            static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(base_);
        if (free_begin_ != free_end_ && (offset >> 32) == 0) {
            *free_begin_++ = static_cast<std::uint32_t>(offset);
            ++size_;
            return;
        }
        append(std::span(&value, 1));
    }
    // Same as push_back of each value in turn, at a fraction of the cost.
    void append(std::span<const std::int64_t> values);
    std::int64_t operator[](std::size_t index) const noexcept;
    void clear() noexcept;

    // Reads the values in order from the first, a chunk at a time, without
    // looking each one up as operator[] does. The sequence must not change
    // while it is read.
    class Reader {
      public:
        explicit Reader(const CompactNumbers& numbers) noexcept : numbers_(numbers) {}
        // The next value; there must be one.
        std::int64_t next() noexcept {
            if (at_ == chunk_end_ || index_ == next_run_first_) {
                move_on();
            }
            ++index_;
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(base_) + *at_++);
        }

      private:
        // Into the next chunk or run, whichever index_ has reached.
        void move_on() noexcept;

        const CompactNumbers& numbers_;
        std::size_t index_ = 0;
        const std::uint32_t* at_ = nullptr;
        const std::uint32_t* chunk_end_ = nullptr;
        std::size_t run_ = 0;  // the run after the one being read
        std::size_t next_run_first_ = 0;
        std::int64_t base_ = 0;
    };

  private:
    // The first chunk is small, so that a short sequence costs little. The
    // later ones hold 2 MiB each, aligned for the system to back them with
    // huge pages where it offers them: tens of millions of values then take
    // a few hundred page faults instead of a hundred thousand.
    static constexpr std::size_t kFirstChunkSize = std::size_t{1} << 16;
    static constexpr std::size_t kChunkSize = std::size_t{1} << 19;
    struct Slot {
        std::size_t chunk;
        std::size_t index;
    };
    static Slot slot_of(std::size_t index) noexcept {
        if (index < kFirstChunkSize) {
            return {0, index};
        }
        const std::size_t later = index - kFirstChunkSize;
        return {1 + later / kChunkSize, later % kChunkSize};
    }
    // The free slots of the chunk that holds index size_, made if need be.
    std::span<std::uint32_t> room();

    struct Run {
        std::size_t first;  // index of the run's first value
        std::int64_t base;
    };
    // A chunk is aligned to its own size, which the release is told again.
    struct FreeChunk {
        std::size_t alignment = 0;
        void operator()(std::uint32_t* chunk) const noexcept;
    };

    std::vector<std::unique_ptr<std::uint32_t[], FreeChunk>> chunks_;
    std::vector<Run> runs_;
    std::size_t size_ = 0;
    // The free slots of the last chunk and the base of the last run, for
    // push_back; no slots before the first append.
    std::uint32_t* free_begin_ = nullptr;
    std::uint32_t* free_end_ = nullptr;
    std::int64_t base_ = 0;
};

}  // namespace carving
