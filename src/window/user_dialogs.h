#pragma once

#include <QString>
#include <optional>

class QWidget;

// Everything the window asks of or tells a person goes through here: the two
// file dialogs, the message boxes and the error box. The program passes the
// Qt implementation; window tests pass a scripted one.
class UserDialogs {
  public:
    virtual ~UserDialogs() = default;

    // The path the person chose, or nothing when they cancelled. `file_name`
    // is the dialog's current file name, offered as the starting choice.
    virtual std::optional<QString> open_file(QWidget* owner, const QString& file_name) = 0;
    virtual std::optional<QString> save_file(QWidget* owner, const QString& file_name) = 0;

    // A modal message box owned by `owner` with one OK button and no icon.
    virtual void message(QWidget* owner, const QString& caption, const QString& text) = 0;

    // The standard error box for a failure that ended a command.
    virtual void error(QWidget* owner, const QString& text) = 0;
};
