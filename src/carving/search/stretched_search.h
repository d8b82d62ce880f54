#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "carving/files/file_descriptor.h"
#include "carving/search/file_blocks.h"
#include "carving/search/search_threads.h"

namespace carving {

// A search's hits, handed on in order: what a scan found, and the offset it
// has scanned up to (for a progress display).
template <typename Hit>
struct HitBatch {
    std::vector<Hit> hits;
    std::uint64_t reached = 0;
};

inline constexpr std::size_t kBatchHits = 4096;

// Where a scan puts its hits, in ascending order; it hands them on in
// batches of at most kBatchHits, and on one thread also at the end of each
// block, so that they are reported as they are found. What it hands them to
// says whether the search goes on.
template <typename Hit>
class HitOutput {
  public:
    using HandOn = std::function<bool(HitBatch<Hit>& batch)>;

    // `room`, when given, holds the batch: its capacity is used again.
    HitOutput(HandOn hand_on, bool each_block, std::vector<Hit> room = {})
        : hand_on_(std::move(hand_on)), each_block_(each_block) {
        batch_.hits = std::move(room);
        batch_.hits.clear();
        batch_.hits.reserve(kBatchHits);
    }

    // False when the search is to stop.
    bool add(const Hit& hit) {
        batch_.hits.push_back(hit);
        return batch_.hits.size() < kBatchHits || hand_on();
    }
    // The same for each of `hits`, ascending after those added before.
    bool add_all(std::span<const Hit> hits) {
        while (!hits.empty()) {
            const std::size_t n = std::min(hits.size(), kBatchHits - batch_.hits.size());
            batch_.hits.insert(batch_.hits.end(), hits.begin(),
                               hits.begin() + static_cast<std::ptrdiff_t>(n));
            hits = hits.subspan(n);
            if (batch_.hits.size() == kBatchHits && !hand_on()) {
                return false;
            }
        }
        return true;
    }
    // The scan has been through every hit before `offset`.
    bool scanned_to(std::uint64_t offset) {
        batch_.reached = offset;
        return !each_block_ || hand_on();
    }
    // Starts over for a scan that begins at `offset`, keeping the batch's
    // room: a thread scans one stretch after another through one output.
    void start_at(std::uint64_t offset) {
        batch_.hits.clear();
        batch_.reached = offset;
    }
    // Hands on what is held, even nothing (the offset reached is news too).
    bool hand_on() {
        const bool go_on = hand_on_(batch_);
        batch_.hits.clear();
        batch_.hits.reserve(kBatchHits);
        return go_on;
    }

  private:
    HandOn hand_on_;
    bool each_block_;
    HitBatch<Hit> batch_;
};

// Makes the scanner of one stretch of the file: it puts the hits that begin
// in [stretch.begin, stretch.end) into `out`, in ascending order.
template <typename Hit>
using StretchScanners =
    std::function<std::unique_ptr<BlockScanner>(Extent stretch, HitOutput<Hit>& out)>;

// The batches of the stretches that threads are scanning, kept until the
// reader takes them in the stretches' order. Bounded: a thread takes a new
// stretch only within 2 × threads of the one being read, and the batches
// held for stretches ahead of the reader's make at most kHeldBatchesEachThread
// for each thread, so that dense hits wait for the reader rather than pile
// up; the stretch being read holds up to kMostReadBatches beyond those.
//
// Waking a sleeping thread is dear on some machines (tens of µs in a virtual
// one), so nothing is woken for a batch that no one waits for: the reader is
// woken once the stretch it reads holds kWakeBatches or has ended, and the
// threads only when there is room again. The batches' vectors go round,
// from a thread to the reader and back, instead of being made anew.
template <typename Hit>
class OrderedBatches {
  public:
    static constexpr std::size_t kHeldBatchesEachThread = 16;
    static constexpr std::size_t kMostReadBatches = 4;
    static constexpr std::size_t kWakeBatches = 2;

    // Makes the room for every batch that can be in use at once, here on the
    // calling thread before any thread starts: a thread that made its own
    // grew its heap with a system call for each, holding up every thread's
    // page faults. Room never used is never touched, and so never resident.
    OrderedBatches(std::uint64_t stretches, unsigned threads)
        : end_(stretches),
          most_held_(kHeldBatchesEachThread * threads),
          slots_(2 * std::size_t{threads}),
          spares_(most_held_ + kMostReadBatches + threads + 1) {
        for (std::vector<Hit>& hits : spares_) {
            hits.reserve(kBatchHits);
        }
    }

    // For a thread: the next stretch to scan, or nothing when none is left.
    std::optional<std::uint64_t> claim() {
        std::unique_lock lock(mutex_);
        room_.wait(lock,
                   [&] { return stopped_ || next_ >= end_ || next_ < reading_ + slots_.size(); });
        if (stopped_ || next_ >= end_) {
            return std::nullopt;
        }
        return next_++;
    }
    // Takes the batch's hits, leaving it an empty vector to fill again.
    // False when the search has stopped.
    bool put(std::uint64_t stretch, HitBatch<Hit>& batch) {
        std::unique_lock lock(mutex_);
        Slot& slot = slot_of(stretch);
        room_.wait(lock, [&] { return stopped_ || has_room(stretch, slot); });
        if (stopped_) {
            return false;
        }
        slot.batches.push_back(std::move(batch));
        ++held_;
        batch.hits = spare();
        if (stretch == reading_ && slot.batches.size() >= kWakeBatches) {
            arrived_.notify_one();
        }
        return true;
    }
    // The stretch's scan ended, with `failure` when it failed; no later
    // stretch is scanned then.
    void finish(std::uint64_t stretch, std::exception_ptr failure) {
        const std::lock_guard lock(mutex_);
        Slot& slot = slot_of(stretch);
        slot.finished = true;
        slot.failure = std::move(failure);
        if (slot.failure) {
            end_ = std::min(end_, stretch + 1);
        }
        if (stretch == reading_) {
            arrived_.notify_one();
        }
    }

    // For the reader: puts the next batch of the stretch being read in
    // `batch`, whose hits it takes back for the threads, or says false when
    // the stretch has no more (then failure() tells how it ended).
    bool take(HitBatch<Hit>& batch) {
        std::unique_lock lock(mutex_);
        Slot& slot = slot_of(reading_);
        arrived_.wait(lock, [&] { return !slot.batches.empty() || slot.finished; });
        if (slot.batches.empty()) {
            return false;
        }
        const bool full = held_ >= most_held_ || slot.batches.size() >= kMostReadBatches;
        if (batch.hits.capacity() != 0) {
            batch.hits.clear();
            spares_.push_back(std::move(batch.hits));
        }
        batch = std::move(slot.batches.front());
        slot.batches.pop_front();
        --held_;
        if (full) {
            room_.notify_all();
        }
        return true;
    }
    // Room for a thread's batches.
    std::vector<Hit> room() {
        const std::lock_guard lock(mutex_);
        return spare();
    }
    std::exception_ptr failure() {
        const std::lock_guard lock(mutex_);
        return slot_of(reading_).failure;
    }
    // On to the next stretch.
    void read_next() {
        const std::lock_guard lock(mutex_);
        slot_of(reading_) = Slot{};
        ++reading_;
        room_.notify_all();
    }
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        room_.notify_all();
    }

  private:
    struct Slot {
        std::deque<HitBatch<Hit>> batches;
        bool finished = false;
        std::exception_ptr failure;
    };
    Slot& slot_of(std::uint64_t stretch) { return slots_[stretch % slots_.size()]; }

    // The stretch being read always has room for a few batches, so that the
    // reader always has something to take.
    bool has_room(std::uint64_t stretch, const Slot& slot) const {
        return held_ < most_held_ ||
               (stretch == reading_ && slot.batches.size() < kMostReadBatches);
    }
    std::vector<Hit> spare() {
        if (spares_.empty()) {
            return {};
        }
        std::vector<Hit> hits = std::move(spares_.back());
        spares_.pop_back();
        return hits;
    }

    std::mutex mutex_;
    std::condition_variable room_;     // for the threads
    std::condition_variable arrived_;  // for the reader
    std::uint64_t end_;                // no stretch from this one on is scanned
    std::uint64_t next_ = 0;           // the next stretch to claim
    std::uint64_t reading_ = 0;        // the stretch being read
    bool stopped_ = false;
    std::size_t held_ = 0;  // batches in the slots
    std::size_t most_held_;
    std::vector<Slot> slots_;
    std::vector<std::vector<Hit>> spares_;  // emptied by the reader
};

// What each thread does: scans the stretches it claims, one after another.
template <typename Hit>
void scan_claimed_stretches(OrderedBatches<Hit>& batches, const FileDescriptor& file,
                            const Stretches& stretches, std::size_t overlap,
                            const StretchScanners<Hit>& scanners) {
    std::optional<FileBlockWalker> walker;
    // One output for all the thread's stretches.
    std::optional<std::uint64_t> k;
    HitOutput<Hit> out([&](HitBatch<Hit>& batch) { return batches.put(*k, batch); }, false,
                       batches.room());
    while ((k = batches.claim())) {
        const Extent stretch = stretches.at(*k);
        out.start_at(stretch.begin);
        try {
            if (!walker) {
                walker.emplace(overlap);
            }
            const std::unique_ptr<BlockScanner> scanner = scanners(stretch, out);
            // What begins in the stretch may end up to `overlap` bytes past it.
            const std::uint64_t to =
                stretch.end + std::min<std::uint64_t>(overlap, stretches.to() - stretch.end);
            if (walker->walk(file, stretch.begin, to, *scanner) && out.scanned_to(stretch.end)) {
                out.hand_on();
            }
            batches.finish(*k, nullptr);
        } catch (...) {
            // The walk handed over every byte before the failure: the hits
            // in them go first.
            const std::exception_ptr failure = std::current_exception();
            try {
                out.hand_on();
            } catch (...) {
            }
            batches.finish(*k, failure);
        }
    }
}

// Scans the stretches of `file` on `threads` threads and hands their hits to
// `hand_on` on the calling thread, stretch by stretch in order, which makes
// them the hits of one scan of the whole: each stretch's scan puts only
// what begins in it, and reads up to `overlap` bytes past its end for what
// ends there. A stretch that fails has its hits before the failure handed
// on, then its failure is thrown here. False when `hand_on` stopped the
// search. The threads have ended when this returns or throws.
template <typename Hit>
bool search_in_stretches(const FileDescriptor& file, const Stretches& stretches,
                         std::size_t overlap, unsigned threads,
                         const StretchScanners<Hit>& scanners,
                         const typename HitOutput<Hit>::HandOn& hand_on) {
    OrderedBatches<Hit> batches(stretches.count(), threads);
    const SearchWorkers workers(
        static_cast<unsigned>(std::min<std::uint64_t>(threads, stretches.count())),
        [&] { scan_claimed_stretches(batches, file, stretches, overlap, scanners); },
        [&] { batches.stop(); });
    HitBatch<Hit> batch{batches.room()};
    for (std::uint64_t k = 0; k < stretches.count(); ++k) {
        while (batches.take(batch)) {
            if (!hand_on(batch)) {
                return false;
            }
        }
        if (const std::exception_ptr failure = batches.failure()) {
            std::rethrow_exception(failure);
        }
        batches.read_next();
    }
    return true;
}

// Searches [from, to) of `file`: on the calling thread alone, as one walk
// whose hits are handed on block by block, when `threads` asks for one or
// the range makes a single stretch or the file cannot be read at offsets of
// each thread's own; else in stretches on several. The hits and any failure
// come in the same order either way.
template <typename Hit>
bool search_blocks(const FileDescriptor& file, std::uint64_t from, std::uint64_t to,
                   std::size_t overlap, const SearchThreads& threads,
                   const StretchScanners<Hit>& scanners,
                   const typename HitOutput<Hit>::HandOn& hand_on) {
    const Stretches stretches = plan_stretches(from, to, threads);
    if (threads.count > 1 && stretches.count() > 1 && reads_at_offsets(file)) {
        return search_in_stretches(file, stretches, overlap, threads.count, scanners, hand_on);
    }
    HitOutput<Hit> out(hand_on, true);
    const std::unique_ptr<BlockScanner> scanner =
        scanners({from, std::numeric_limits<std::uint64_t>::max()}, out);
    return walk_file_blocks(file, from, to, overlap, *scanner) && out.hand_on();
}

}  // namespace carving
