#include "qt_user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace {

void show_box(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    const auto box = make_message_box(owner, icon, caption, text);
    box->setWindowModality(Qt::WindowModal);
    box->exec();
}

std::optional<QString> chosen(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

int caption_room(const QString& caption) {
    // The font Qt itself paints captions in, where it draws title bars.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int button = metrics.height() + 6;
    return metrics.horizontalAdvance(caption) + 6 * button;
}

std::unique_ptr<QMessageBox> make_message_box(QWidget* owner, QMessageBox::Icon icon,
                                              const QString& caption, const QString& text) {
    auto box = std::make_unique<QMessageBox>(icon, caption, text, QMessageBox::Ok, owner);
    // QMessageBox fixes its own size from its contents whenever it is shown,
    // so a minimum width must be part of those contents: a spacer across the
    // whole grid. A short notice would otherwise make the box so narrow that
    // the window manager shortens the caption ("M… ge").
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int room = caption_room(caption) - grid->contentsMargins().left() -
                         grid->contentsMargins().right();
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

std::optional<QString> QtUserDialogs::open_file(QWidget* owner, const QString& file_name) {
    // The chosen file need not exist: a missing data file makes Find end quietly.
    QFileDialog dialog(owner, QString(), file_name);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return chosen(dialog.selectedFiles().front());
}

std::optional<QString> QtUserDialogs::save_file(QWidget* owner, const QString& file_name) {
    return chosen(QFileDialog::getSaveFileName(owner, QString(), file_name, QString(), nullptr,
                                               QFileDialog::DontConfirmOverwrite));
}

void QtUserDialogs::message(QWidget* owner, const QString& caption, const QString& text) {
    show_box(owner, QMessageBox::NoIcon, caption, text);
}

void QtUserDialogs::error(QWidget* owner, const QString& text) {
    show_box(owner, QMessageBox::Critical, QApplication::applicationName(), text);
}
