/*
 * Runs PieceJobs on worker threads started by the first add(). Each worker takes the next slot in
 * sequence and writes its piece with the lock released. It then marks the slot ready and names
 * pieces strictly in sequence, unless another thread is already naming them. The caller's thread
 * delivers finished slots from the front of slots_, running `done` or `failed`. All shared state
 * is guarded by mutex_, and slot() maps a sequence number to slots_ by subtracting first_. Once
 * failed_ is set, every later slot is dropped.
 */
#include "carving/pieces/piece_pool.h"

#include <algorithm>
#include <utility>

namespace carving {
namespace {

// Enough jobs waiting to keep every thread busy while the caller plans more,
// few enough that the pieces' records follow their cuts closely.
constexpr std::size_t kWaitingPerThread = 8;

}  // namespace

// A request for 0 threads gives one thread; two threads allow 8 * 2 = 16 jobs waiting before add()
// blocks.
PiecePool::PiecePool(unsigned threads)
    : thread_count_(std::max(threads, 1U)), most_waiting_(kWaitingPerThread * thread_count_) {}

// Workers return at their next wait, and a thread that is naming stops at its next loop check;
// slots still queued are destroyed with their unnamed pieces.
PiecePool::~PiecePool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void PiecePool::add(PieceJob job) {
    std::exception_ptr failure;
    // A failure to open the folder is stored in the slot, so the worker skips the write and the
    // failure is thrown only in its turn, after every earlier job has been delivered.
    if (job.cutter != nullptr) {
        try {
            // Here, not on the threads: they make the pieces in the folder.
            job.cutter->open_folder();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (threads_.empty()) {
        // Only now: a command that plans no piece starts no thread.
        for (unsigned i = 0; i < thread_count_; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }
    std::unique_lock lock(mutex_);
    deliver(lock);
    // With 16 waiting this blocks until the first 8 have finished; deliver() has just emptied the
    // finished front, so finished_count_ starts at 0.
    if (slots_.size() >= most_waiting_) {
        // Until half the room is free: one wait for many pieces, not one each.
        wait_for_finished(lock, most_waiting_ / 2);
    }
    slots_.push_back({.job = std::move(job), .failure = failure, .written = {}, .cut = {}});
    lock.unlock();
    queued_.notify_one();
}

void PiecePool::finish() {
    std::unique_lock lock(mutex_);
    deliver(lock);
    while (!slots_.empty()) {
        wait_for_finished(lock, slots_.size());
    }
}

// A request for 0 jobs still waits for one. The predicate also covers a count that was reached
// before the wait began, since name_in_turn() notifies only on an exact match.
void PiecePool::wait_for_finished(std::unique_lock<std::mutex>& lock, std::size_t jobs) {
    wake_at_ = std::max<std::size_t>(jobs, 1);
    finished_.wait(lock, [&] { return finished_count_ >= wake_at_; });
    deliver(lock);
}

// The lock is released while callbacks run, so workers keep naming meanwhile. A rethrown failure
// leaves the lock unlocked; only an Error reaches `failed`, and any other exception propagates
// without it.
void PiecePool::deliver(std::unique_lock<std::mutex>& lock) {
    while (!slots_.empty() && slots_.front().finished) {
        Slot done = std::move(slots_.front());
        slots_.pop_front();
        ++first_;
        --finished_count_;
        if (done.dropped) {
            continue;
        }
        lock.unlock();
        if (done.failure) {
            try {
                std::rethrow_exception(done.failure);
            } catch (const Error& failure) {
                if (done.job.failed) {
                    done.job.failed(failure);
                }
                throw;
            }
        }
        if (done.job.done) {
            done.job.done(done.cut ? &*done.cut : nullptr);
        }
        lock.lock();
    }
}

void PiecePool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A slot is untaken while next_taken_ is below the end of slots_; the reference taken
        // below stays valid because pushing and popping at the ends of a deque do not invalidate
        // other elements, and a slot is popped only once finished.
        queued_.wait(lock, [this] { return stopping_ || next_taken_ < first_ + slots_.size(); });
        if (stopping_) {
            return;
        }
        Slot& slot = this->slot(next_taken_++);
        const PieceJob& job = slot.job;
        std::exception_ptr failure = slot.failure;
        const bool dropped = failed_;
        lock.unlock();

        std::optional<WrittenPiece> written;
        // Jobs without a cutter, and jobs that are already failed or dropped, become ready to name
        // without a write.
        if (job.cutter != nullptr && !failure && !dropped) {
            try {
                written.emplace(job.cutter->write(job.range));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        slot.written = std::move(written);
        slot.failure = failure;
        slot.ready_to_name = true;
        name_in_turn(lock);
    }
}

void PiecePool::name_in_turn(std::unique_lock<std::mutex>& lock) {
    // Any thread's piece is therefore never missed. The naming thread re-checks the loop condition
    // under the lock, and naming_ is cleared under that same lock, so a slot marked ready
    // meanwhile is seen.
    if (naming_) {
        return;  // the thread naming now names this piece too when its turn comes
    }
    naming_ = true;
    while (!stopping_ && next_named_ < first_ + slots_.size() && slot(next_named_).ready_to_name) {
        Slot& slot = this->slot(next_named_);
        const bool dropped = failed_;
        std::optional<WrittenPiece> written = std::move(slot.written);
        std::exception_ptr failure = slot.failure;
        lock.unlock();

        std::optional<PieceCut> cut;
        if (written && !dropped && !failure) {
            try {
                cut.emplace(slot.job.cutter->name(std::move(*written)));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // Destroying an unnamed WrittenPiece is what removes a piece that is dropped or failed.
        written.reset();  // an unnamed piece goes here

        lock.lock();
        slot.cut = std::move(cut);
        // Slots after the first failure are marked dropped with their failure cleared, so only the
        // first failure is ever thrown.
        slot.failure = dropped ? nullptr : failure;
        slot.dropped = dropped;
        slot.finished = true;
        failed_ = failed_ || slot.failure != nullptr;
        ++next_named_;
        // For example, a caller waiting for 8 is woken when the eighth finished slot is counted.
        if (++finished_count_ == wake_at_) {
            finished_.notify_one();
        }
    }
    naming_ = false;
}

}  // namespace carving
