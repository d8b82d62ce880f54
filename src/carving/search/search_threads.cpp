#include "carving/search/search_threads.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "carving/files/error.h"
#include "carving/files/page_reads.h"
#include "carving/files/system_calls.h"
#include "carving/files/system_types.h"

namespace carving {
namespace {

// A stretch long enough that its thread's start, its lookups of holes and
// its last short block cost nothing beside its reads, and short enough that
// a thread slowed by other work holds back the others little.
constexpr std::uint64_t kShortestStretch = 4 * std::uint64_t{kSearchReadBytes};
constexpr std::uint64_t kLongestStretch = 64 * std::uint64_t{kSearchReadBytes};
// Stretches a thread gets, so that the threads end close together.
constexpr std::uint64_t kStretchesEachThread = 4;

std::uint64_t whole_pages(std::uint64_t length) noexcept {
    return std::max<std::uint64_t>(1, (length + kReadPageBytes - 1) / kReadPageBytes) *
           kReadPageBytes;
}

}  // namespace

unsigned default_search_threads() noexcept {
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMostDefaultSearchThreads);
}

Stretches::Stretches(std::uint64_t from, std::uint64_t to, std::uint64_t length) noexcept
    : from_(from),
      to_(to),
      length_(length),
      first_(from / length),
      count_(to > from ? (to - 1) / length - first_ + 1 : 0) {}

Extent Stretches::at(std::uint64_t k) const noexcept {
    const std::uint64_t begin = (first_ + k) * length_;
    return {std::max(begin, from_), std::min(begin + length_, to_)};
}

Stretches plan_stretches(std::uint64_t from, std::uint64_t to,
                         const SearchThreads& threads) noexcept {
    if (threads.stretch_bytes != 0) {
        return {from, to, whole_pages(threads.stretch_bytes)};
    }
    const std::uint64_t length = to > from ? to - from : 0;
    const std::uint64_t each = length / (std::uint64_t{threads.count} * kStretchesEachThread);
    return {from, to, whole_pages(std::clamp(each, kShortestStretch, kLongestStretch))};
}

bool reads_at_offsets(const FileDescriptor& file) {
    FileStatus info{};
    if (system_calls().fstat(file.get(), &info) != 0) {
        throw_system_error("Cannot get the type of", file.path(), errno);
    }
    return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode);
}

SearchWorkers::SearchWorkers(unsigned count, const std::function<void()>& work,
                             std::function<void()> stop)
    : stop_(std::move(stop)) {
    threads_.reserve(count);
    for (unsigned k = 0; k < count; ++k) {
        try {
            threads_.emplace_back(work);
        } catch (const std::system_error& failure) {
            if (threads_.empty()) {
                const int reason = failure.code().value() != 0 ? failure.code().value() : EAGAIN;
                throw SystemError("Cannot start a thread for the search: " + system_reason(reason),
                                  reason);
            }
            break;  // fewer threads do the same work
        }
    }
}

SearchWorkers::~SearchWorkers() {
    stop_();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

}  // namespace carving
