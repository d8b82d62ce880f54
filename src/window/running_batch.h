#pragma once

#include "batch_data_file.h"
#include "carving/pieces/piece_batch.h"

// All's walk along the list while it runs, registered with the window in
// one slot that the window clears when the batch must end: the window
// closes or goes, another All starts, LoadList replaces the list. That is
// the one way a batch is called off; All checks it after letting events run.
//
// The batch lives on All's stack, the slot in the window. Calling the batch
// off also clears the slot and forgets it, so a batch whose window was
// destroyed meanwhile never touches the window again.
class RunningBatch {
  public:
    // Takes the slot: a batch running there already is called off first.
    // Throws the batch's Error (fewer than two lines) before that.
    RunningBatch(const carving::PositionList& list, RunningBatch*& slot)
        : batch_(list), slot_(&slot) {
        if (slot != nullptr) {
            slot->call_off();
        }
        slot = this;
    }
    RunningBatch(const RunningBatch&) = delete;
    RunningBatch& operator=(const RunningBatch&) = delete;
    ~RunningBatch() { call_off(); }

    // Ends the batch after the piece under way. Safe to call more than once.
    void call_off() noexcept {
        batch_.stop();
        called_off_ = true;
        if (slot_ != nullptr && *slot_ == this) {
            *slot_ = nullptr;
        }
        slot_ = nullptr;
    }
    bool called_off() const noexcept { return called_off_; }

    carving::PieceBatch& batch() noexcept { return batch_; }
    BatchDataFile& data_file() noexcept { return data_file_; }

  private:
    carving::PieceBatch batch_;
    BatchDataFile data_file_;
    RunningBatch** slot_;
    bool called_off_ = false;
};
