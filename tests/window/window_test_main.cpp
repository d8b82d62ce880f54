#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#ifdef _WIN32
#include <windows.h>
#endif

// One QApplication for every window test, on the offscreen platform.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
    // On Windows the offscreen platform takes its fonts from one folder, by
    // default Qt's own (which holds none), not from the system: it is given
    // the system's Fonts folder, so that the window is drawn in the fonts a
    // Windows program gets, MS Sans Serif among them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
        wchar_t windows[MAX_PATH] = {};
        const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
        qputenv("QT_QPA_FONTDIR", QDir::toNativeSeparators(
                                      QString::fromWCharArray(windows, static_cast<int>(length)) +
                                      QStringLiteral("/Fonts"))
                                      .toLocal8Bit());
    }
#endif
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
