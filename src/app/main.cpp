#include <QApplication>
#include <QIcon>
#include <QSize>

#include "Unit1.h"
#include "qt_user_dialogs.h"

namespace {

// The renderings of the program's icon compiled into it, so that the window has its icon
// wherever the program runs, installed or not.
QIcon program_icon() {
    QIcon icon;
    for (const int size : {48, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Нарезник"));
    // Names the installed desktop entry, from which Wayland compositors take the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(NAREZNIK_APP_ID));
    QApplication::setWindowIcon(program_icon());
    QtUserDialogs dialogs;
    TForm1 window(dialogs);
    Form1 = &window;
    window.show();
    const int status = QApplication::exec();
    Form1 = nullptr;
    return status;
}
