#pragma once

#include <QMessageBox>
#include <memory>

#include "user_dialogs.h"

// Real Qt dialogs and message boxes.
class QtUserDialogs final : public UserDialogs {
  public:
    std::optional<QString> open_file(QWidget* owner, const QString& file_name) override;
    std::optional<QString> save_file(QWidget* owner, const QString& file_name) override;
    void message(QWidget* owner, const QString& caption, const QString& text) override;
    void error(QWidget* owner, const QString& text) override;
};

// A message box with one OK button, at least as wide as its title bar needs
// to show the caption whole (see caption_room). Shown modal by the dialogs.
std::unique_ptr<QMessageBox> make_message_box(QWidget* owner, QMessageBox::Icon icon,
                                              const QString& caption, const QString& text);

// The width a window manager's title bar needs for `caption` beside the
// window's icon and its buttons. The manager's own font is unknown here; a
// bold caption font and room for six title-bar buttons cover the common ones,
// which draw an icon and up to four buttons beside a bold caption.
int caption_room(const QString& caption);
