#include "push_button.h"

#include <QKeyEvent>

PushButton::PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // No default-button frame: the layout's button sizes stay as they are.
    setAutoDefault(false);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries the keypad modifier; Ctrl+Enter and the
    // like stay free for the window.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key repeats; one press runs the command once. The command may
    // let events run and the window go, so nothing of this button is
    // touched after it.
    if (!event->isAutoRepeat()) {
        click();
    }
}
