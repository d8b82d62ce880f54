#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include "qt_user_dialogs.h"
#include "window_fixture.h"

namespace {

struct BoxCase {
    const char* name;
    QMessageBox::Icon icon;
    QString caption;
    QString text;
    friend void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }
};

class MessageBoxWidth : public ::testing::TestWithParam<BoxCase> {};

// A window manager draws the caption in a bold title font beside the
// window's icon and three buttons (minimize, maximize, close), each about as
// wide as the title bar is high; with their padding they take some five
// squares of the title bar's height. A box narrower than that gets its
// caption shortened: under openbox, the "Message" box was 150 pixels wide
// and read "M… ge".
TEST_P(MessageBoxWidth, ShowsItsCaptionWhole) {
    const BoxCase& c = GetParam();
    const auto box = make_message_box(nullptr, c.icon, c.caption, c.text);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QFont title = QApplication::font("QMdiSubWindowTitleBar");
    title.setBold(true);
    const QFontMetrics metrics(title);
    const int title_bar_square = metrics.height() + 6;
    EXPECT_GE(box->width(), metrics.horizontalAdvance(c.caption) + 5 * title_bar_square);
    EXPECT_EQ(box->windowTitle(), c.caption);
    EXPECT_EQ(box->text(), c.text);
    // The box grows; it never clips its text.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->minimumSizeHint().width());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxWidth,
    ::testing::Values(
        BoxCase{"ShortNotice", QMessageBox::NoIcon, "Message", "Файл не открыт!"},
        BoxCase{"About", QMessageBox::NoIcon, "About",
                "Нарезник v0.2 (c) 2026 the Нарезник developers"},
        BoxCase{"Error", QMessageBox::Critical, "Нарезник", "'2O' is not a valid integer value"},
        BoxCase{"LongCaption", QMessageBox::NoIcon, "A caption far longer than its text", "ok"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
