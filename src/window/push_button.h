#pragma once

#include <QPushButton>

// A push button that Enter runs as well as Space, as people who use such
// windows from the keyboard expect. Qt gives Enter to a button only in a
// dialog; the window is none.
class PushButton final : public QPushButton {
    Q_OBJECT

  public:
    explicit PushButton(const QString& text, QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};
