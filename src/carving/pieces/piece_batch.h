#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "carving/lists/position_list.h"

namespace carving {

// All's walk along a position list: one pair of neighbouring lines at a time,
// line i as Adress 1 and line i + 1 as Adress 2, from the first pair to the
// last. run() is the one loop of All, for the window and the command line
// alike: the caller cuts each pair and may stop at any point, so the window
// can let events run between pieces and the command line can print as it goes.
//
// The batch reads the list it was given at every step and does not own it:
// the list must outlive the batch. A list that loses lines meanwhile ends the
// batch early instead of being read past its end.
class PieceBatch {
  public:
    // Throws Error when the list holds fewer than two lines, for then there is
    // no piece to cut.
    explicit PieceBatch(const PositionList& list);

    struct Pair {
        std::size_t index;       // of the first line; the pair is index, index + 1
        std::string start_text;  // line index
        std::string end_text;    // line index + 1
    };

    // Hands each pair in turn to `cut` until every pair was handed out or
    // the batch was stopped, by `cut` or by whatever ran meanwhile. What
    // `cut` throws ends the walk and goes on to the caller.
    void run(const std::function<void(const Pair&)>& cut);

    // True once every pair was handed out, or after stop().
    bool done() const noexcept;
    // The next pair; then the batch moves on by one line. Must not be called
    // when done().
    Pair next();
    // Makes the batch done; no further pair is handed out.
    void stop() noexcept;

    // The index of the last pair (the number of lines minus 2): the upper end
    // of a progress range that runs from 0.
    std::size_t last_index() const noexcept { return last_index_; }

  private:
    const PositionList* list_;
    std::size_t next_index_ = 0;
    std::size_t last_index_;
    bool stopped_ = false;
};

}  // namespace carving
