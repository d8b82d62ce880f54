/*
 * Walks a position list one pair of neighbouring lines at a time. The constructor refuses lists of
 * under two lines and fixes the last pair's index, next() hands out lines i and i + 1 and
 * advances, and run() calls next() until done().
 */
#include "carving/pieces/piece_batch.h"

#include <stdexcept>

#include "carving/files/error.h"

namespace carving {
namespace {

std::size_t checked_last_index(const PositionList& list) {
    const std::size_t count = list.count();
    if (count < 2) {
        throw Error("The position list holds " + std::to_string(count) +
                    (count == 1 ? " line" : " lines") + "; a piece needs two neighbouring lines");
    }
    // Five lines give pairs 0 to 3, so the last index is 3.
    return count - 2;
}

}  // namespace

PieceBatch::PieceBatch(const PositionList& list)
    : list_(&list), last_index_(checked_last_index(list)) {}

void PieceBatch::run(const std::function<void(const Pair&)>& cut) {
    while (!done()) {
        cut(next());
    }
}

bool PieceBatch::done() const noexcept {
    // The count test ends the walk early if the list lost lines after construction, so
    // line(next_index_ + 1) is never read past the end.
    return stopped_ || next_index_ > last_index_ || next_index_ + 1 >= list_->count();
}

PieceBatch::Pair PieceBatch::next() {
    if (done()) {
        throw std::logic_error("PieceBatch::next called on a finished batch");
    }
    Pair pair{next_index_, list_->line(next_index_), list_->line(next_index_ + 1)};
    ++next_index_;
    return pair;
}

void PieceBatch::stop() noexcept {
    stopped_ = true;
}

}  // namespace carving
