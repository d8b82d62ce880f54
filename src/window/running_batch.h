#pragma once

#include <optional>
#include <string>

#include "batch_data_file.h"
#include "carving/pieces/piece_batch.h"
#include "carving/pieces/piece_cut.h"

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

    // Whether the pieces' cutter is to be made afresh from the window's
    // fields: at the first piece, and after every pass of the event loop.
    bool needs_cutter() const noexcept { return !cutter_; }
    // The cutter of the current data file at `data_path` into `target`,
    // kept for the pieces until events run: only a handler that runs then
    // can change the data file, Extract as or the extension. Throws what
    // BatchDataFile::current throws.
    const carving::PieceCutter& cutter(const std::string& data_path, carving::PieceTarget target) {
        cutter_.emplace(data_file_.current(data_path), std::move(target));
        return *cutter_;
    }
    const carving::PieceCutter& cutter() const { return *cutter_; }
    // Events ran: the data file's path may name another file now, the
    // fields may hold other texts.
    void events_ran() noexcept { cutter_.reset(); }

  private:
    carving::PieceBatch batch_;
    BatchDataFile data_file_;
    std::optional<carving::PieceCutter> cutter_;
    RunningBatch** slot_;
    bool called_off_ = false;
};
