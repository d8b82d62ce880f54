#pragma once

#include "user_dialogs.h"

// Real Qt dialogs and message boxes.
class QtUserDialogs final : public UserDialogs {
  public:
    std::optional<QString> open_file(QWidget* owner, const QString& file_name) override;
    std::optional<QString> save_file(QWidget* owner, const QString& file_name) override;
    void message(QWidget* owner, const QString& caption, const QString& text) override;
    void error(QWidget* owner, const QString& text) override;
};
