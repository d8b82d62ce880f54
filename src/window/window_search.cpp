#include "window_search.h"

#include <QLineEdit>

#include "Unit1.h"
#include "result_table_model.h"

WindowSearch::WindowSearch(TForm1& form) : form_(form), type_(form.Edit1->text().toStdString()) {}

void WindowSearch::size_known(std::uint64_t size) {
    form_.progress_.set_maximum(static_cast<std::int64_t>(size));
}

void WindowSearch::scan_started() {
    form_.set_status(QStringLiteral("Searches..."));
    // The scan keeps the window from handling events until it ends.
    form_.paint_now();
}

void WindowSearch::found(std::span<const std::int64_t> positions, std::uint64_t last_offset) {
    form_.rows_.append(type_, positions);
    form_.progress_.set_position(static_cast<std::int64_t>(last_offset));
    form_.RichEdit1.append_numbers(positions);
}

void WindowSearch::scan_finished(std::uint64_t size) {
    form_.RichEdit1.append_number(static_cast<std::int64_t>(size));
    form_.progress_.set_position(0);
    form_.set_status(QStringLiteral("Find complit!"));
}

void WindowSearch::publish_rows() {
    form_.model_->publish_appended_rows();
}
