#pragma once

#include <QString>

class QWidget;
class UserDialogs;

// An open-file or save-file dialog together with the file name it holds
// between runs. OpenDialog1's file name is the current data file.
class FileDialog {
  public:
    enum class Kind { Open, Save };

    FileDialog(Kind kind, UserDialogs& dialogs, QWidget* owner) noexcept
        : kind_(kind), dialogs_(dialogs), owner_(owner) {}

    // Runs the dialog; a confirmed choice becomes the file name. True when confirmed.
    bool execute();
    const QString& file_name() const noexcept { return file_name_; }
    void clear_file_name() noexcept { file_name_.clear(); }

  private:
    Kind kind_;
    UserDialogs& dialogs_;
    QWidget* owner_;
    QString file_name_;
};
