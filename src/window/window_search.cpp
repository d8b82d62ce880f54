/*
 * Turns each report of the signature search into changes on the window through the SearchTargets,
 * converting every found offset to a list position with the correction given at construction.
 */
#include "window_search.h"

#include <algorithm>
#include <utility>

#include "progress_range.h"
#include "result_rows.h"
#include "result_table_model.h"

WindowSearch::WindowSearch(SearchTargets targets, std::string type, std::int64_t correction)
    : targets_(std::move(targets)), type_(std::move(type)), correction_(correction) {}

void WindowSearch::size_known(std::uint64_t size) {
    targets_.progress.set_maximum(static_cast<std::int64_t>(size));
}

void WindowSearch::scan_started() {
    scanning_ = true;
    // The scan keeps the window from handling events until it ends.
    targets_.show_status(QStringLiteral("Searches..."), true);
}

carving::SearchFlow WindowSearch::found(std::span<const std::uint64_t> offsets) {
    // positions_ is reused from batch to batch, resized to this batch's count and overwritten in
    // full, so no earlier batch's numbers survive into the rows or lines.
    positions_.resize(offsets.size());
    std::transform(
        offsets.begin(), offsets.end(), positions_.begin(),
        [this](std::uint64_t offset) { return carving::position_of(offset, correction_); });
    targets_.rows.append(type_, positions_);
    targets_.progress.set_position(static_cast<std::int64_t>(offsets.back()));
    targets_.list.append_numbers(positions_);
    return carving::SearchFlow::go_on;
}

void WindowSearch::scan_finished(std::uint64_t size) {
    // The file's size goes last in the list, after every position found.
    targets_.list.append_number(static_cast<std::int64_t>(size));
    targets_.progress.set_position(0);
    targets_.show_status(QStringLiteral("Find complit!"), false);
}

void WindowSearch::publish_rows() {
    targets_.model.publish_appended_rows();
}

void WindowSearch::search_failed() {
    publish_rows();
    // Only a scan that started showed the searching status; a failure before scan_started leaves
    // the status as it was.
    if (scanning_) {
        targets_.show_status(QString(), false);
    }
}
