#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "carving/files/error.h"
#include "carving/pieces/piece_cut.h"

namespace carving {

// How many threads cut pieces at once. On ext4 a new piece costs most of its
// time in the journal (the unnamed file is put on the list of orphans when
// made and taken off when named), not in the processor, so one thread names
// pieces while another writes. On a quiet disk two threads made 100,000
// pieces of 10 KB in two thirds of one thread's time; three and four gained
// a little more there, but swung more where other work shared the disk.
inline constexpr unsigned kPieceThreads = 2;

// One step of a batch cut by a PiecePool: a piece to cut, or (without a
// cutter) nothing but `done` to run in its place in the order.
struct PieceJob {
    const PieceCutter* cutter = nullptr;  // must outlive the pool's finish()
    PieceRange range = {};
    // On the caller's thread, in the order the jobs were added: after the
    // piece took its name; or, when it failed, `failed` before the failure
    // goes on to the caller.
    std::function<void(const PieceCut*)> done = {};
    std::function<void(const Error&)> failed = {};
};

// Cuts the pieces of a batch on a few threads, each piece whole or absent as
// PieceCutter::cut() leaves it: their bytes are copied on several threads at
// once, but they take their names one at a time in the order they were added,
// and each job's `done` runs on the caller's thread in that order. No thread
// waits for its piece's turn: a thread whose piece is next names it, and then
// every later piece already written, while the others go on writing. The
// first piece that fails ends the batch: every piece before it is named and
// done, no piece after it is named (its unnamed file goes), and its failure
// is thrown from add() or finish(), after its `failed`.
//
// Not thread-safe itself: one thread adds the jobs. At most a few jobs per
// thread wait at a time; add() waits for room.
class PiecePool {
  public:
    explicit PiecePool(unsigned threads = kPieceThreads);
    PiecePool(const PiecePool&) = delete;
    PiecePool& operator=(const PiecePool&) = delete;
    // Pieces not named yet are dropped: call finish() to have them all.
    ~PiecePool();

    // Queues the job, and runs `done` for the jobs finished meanwhile.
    void add(PieceJob job);
    // Waits for every job added and runs their `done`.
    void finish();

  private:
    struct Slot {
        PieceJob job;
        std::exception_ptr failure;           // set before it is taken where add() found it
        std::optional<WrittenPiece> written;  // until it is named
        std::optional<PieceCut> cut;
        bool ready_to_name = false;  // written, or failed, or not to be cut
        bool finished = false;       // named, failed or dropped
        bool dropped = false;        // after a failure: not cut, not done
    };

    void work();
    // Names the pieces ready in turn, from next_named_ on, unless another
    // thread is naming them already.
    void name_in_turn(std::unique_lock<std::mutex>& lock);
    // Runs `done` (or `failed`, then throws) for the finished jobs at the
    // front, with the lock released meanwhile.
    void deliver(std::unique_lock<std::mutex>& lock);
    // Waits until the first `jobs` jobs waiting have finished, and delivers.
    void wait_for_finished(std::unique_lock<std::mutex>& lock, std::size_t jobs);
    Slot& slot(std::uint64_t sequence) { return slots_[sequence - first_]; }

    std::mutex mutex_;
    std::condition_variable queued_;    // a job to take, or stopping
    std::condition_variable finished_;  // a job finished
    std::deque<Slot> slots_;            // from job first_ on; references stay valid
    std::uint64_t first_ = 0;           // the job at the front of slots_
    std::uint64_t next_taken_ = 0;      // the next job a thread takes
    std::uint64_t next_named_ = 0;      // the job whose turn it is to be named
    std::size_t finished_count_ = 0;    // finished jobs at the front, not delivered yet
    std::size_t wake_at_ = 1;           // how many the caller waits for
    bool failed_ = false;               // a piece failed: no later one is named
    bool naming_ = false;               // a thread is in name_in_turn()
    bool stopping_ = false;
    unsigned thread_count_;
    std::size_t most_waiting_;
    std::vector<std::thread> threads_;  // started by the first add()
};

}  // namespace carving
