#include "qt_user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

void show_box(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

std::optional<QString> chosen(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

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
