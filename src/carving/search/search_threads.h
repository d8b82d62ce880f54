#pragma once

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "carving/files/data_extents.h"
#include "carving/files/file_descriptor.h"

namespace carving {

// How many threads a search of a file runs on. Each thread reads and scans
// stretches of the file of its own; what they find is handed on in order,
// as one thread would find it (stretched_search.h).
struct SearchThreads {
    unsigned count = 1;  // 1: the search runs on the calling thread alone
    // The length of the stretches, rounded up to whole pages; 0 picks one
    // from the length searched. Tests set it to have seams in small files.
    std::uint64_t stretch_bytes = 0;
};

// What --threads may ask for, and what the window and the command line take
// when nothing is asked: one thread a core, at most kMostDefaultSearchThreads.
inline constexpr unsigned kMostSearchThreads = 64;
inline constexpr unsigned kMostDefaultSearchThreads = 8;
unsigned default_search_threads() noexcept;

// [from, to) cut at the multiples of a length of whole pages: a read that
// fails is named by its page, so a seam never lies inside one.
class Stretches {
  public:
    Stretches(std::uint64_t from, std::uint64_t to, std::uint64_t length) noexcept;

    std::uint64_t count() const noexcept { return count_; }
    Extent at(std::uint64_t k) const noexcept;
    std::uint64_t to() const noexcept { return to_; }

  private:
    std::uint64_t from_;
    std::uint64_t to_;
    std::uint64_t length_;
    std::uint64_t first_;  // from_ / length_
    std::uint64_t count_;
};

// The stretches a search of [from, to) on `threads` cuts it into: several
// for each thread, none shorter than a few blocks unless a test asks.
Stretches plan_stretches(std::uint64_t from, std::uint64_t to,
                         const SearchThreads& threads) noexcept;

// Whether the threads can each read `file` at offsets of their own: a
// regular file or a block device. A search of anything else (a pipe, a
// character device) keeps to one thread.
bool reads_at_offsets(const FileDescriptor& file);

// Runs `work` on up to `count` threads of its own until this object ends,
// which calls `stop` and then waits for each to return. Throws SystemError
// when not even one thread can be started.
class SearchWorkers {
  public:
    SearchWorkers(unsigned count, const std::function<void()>& work, std::function<void()> stop);
    SearchWorkers(const SearchWorkers&) = delete;
    SearchWorkers& operator=(const SearchWorkers&) = delete;
    ~SearchWorkers();

  private:
    std::function<void()> stop_;
    std::vector<std::thread> threads_;
};

}  // namespace carving
