#include "window_search.h"

#include <QLineEdit>
#include <algorithm>

#include "Unit1.h"
#include "result_table_model.h"

WindowSearch::WindowSearch(TForm1& form, std::int64_t correction)
    : form_(form), type_(form.Edit1->text().toStdString()), correction_(correction) {}

void WindowSearch::size_known(std::uint64_t size) {
    form_.progress_.set_maximum(static_cast<std::int64_t>(size));
}

void WindowSearch::scan_started() {
    scanning_ = true;
    form_.set_status(QStringLiteral("Searches..."));
    // The scan keeps the window from handling events until it ends.
    form_.paint_now();
}

carving::SearchFlow WindowSearch::found(std::span<const std::uint64_t> offsets) {
    positions_.resize(offsets.size());
    std::transform(
        offsets.begin(), offsets.end(), positions_.begin(),
        [this](std::uint64_t offset) { return carving::position_of(offset, correction_); });
    form_.rows_.append(type_, positions_);
    form_.progress_.set_position(static_cast<std::int64_t>(offsets.back()));
    form_.RichEdit1.append_numbers(positions_);
    return carving::SearchFlow::go_on;
}

void WindowSearch::scan_finished(std::uint64_t size) {
    form_.RichEdit1.append_number(static_cast<std::int64_t>(size));
    form_.progress_.set_position(0);
    form_.set_status(QStringLiteral("Find complit!"));
}

void WindowSearch::publish_rows() {
    form_.model_->publish_appended_rows();
}

void WindowSearch::search_failed() {
    publish_rows();
    if (scanning_) {
        form_.set_status(QString());
    }
}
