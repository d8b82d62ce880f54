#include <QApplication>

#include "Unit1.h"
#include "qt_user_dialogs.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Нарезник"));
    QtUserDialogs dialogs;
    TForm1 window(dialogs);
    Form1 = &window;
    window.show();
    const int status = QApplication::exec();
    Form1 = nullptr;
    return status;
}
