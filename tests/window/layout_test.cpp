/*
 * Checks the window against its design. A placement table gives each control's position, size and
 * initial text, and the test finds each control by object name. Further tests cover the initial
 * widget state, the tab order, which key presses run a focused button, the fixed window size, the
 * About box, and the version named in the caption.
 */
#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include "result_table_view.h"
#include "window_fixture.h"

namespace {

// geometry is exact for most controls; for labels only the top-left corner and the minimum size
// are checked.
struct Placement {
    const char* name;
    QRect geometry;
    const char* text;  // nullptr: the control shows no text of its own
};

// Pieces go to the first hard disk's root on Windows, as designed; elsewhere
// that text names no directory, so they go to the working directory.
#ifdef _WIN32
constexpr const char* kInitialPrefix = "c:\\";
#else
constexpr const char* kInitialPrefix = "./";
#endif

// Labels grow to their text when the substitute font is wider than MS Sans Serif,
// so for them only the top-left corner and a minimum size are fixed.
const Placement kPlacements[] = {
    {"ListView1", {0, 0, 250, 201}, nullptr},     {"Bevel1", {256, 0, 89, 201}, nullptr},
    {"Label2", {264, 0, 43, 13}, "Heading:"},     {"Edit1", {264, 16, 73, 21}, "WAVE"},
    {"Label1", {264, 48, 51, 13}, "Correction:"}, {"Edit2", {264, 64, 73, 21}, "-8"},
    {"Button2", {264, 104, 75, 25}, "Find"},      {"Button4", {264, 136, 75, 25}, "SaveList"},
    {"Button5", {264, 168, 75, 25}, "LoadList"},  {"Bevel2", {345, 0, 137, 201}, nullptr},
    {"Label3", {352, 0, 44, 13}, "Adress 1:"},    {"Edit3", {352, 16, 89, 21}, ""},
    {"Label4", {352, 48, 44, 13}, "Adress 2:"},   {"Edit4", {352, 64, 89, 21}, ""},
    {"Label5", {352, 96, 50, 13}, "Extract as:"}, {"Edit5", {352, 112, 121, 21}, kInitialPrefix},
    {"Edit6", {352, 136, 57, 21}, ".wav"},        {"Button1", {352, 168, 57, 25}, "One"},
    {"Button3", {416, 168, 57, 25}, "All"},       {"ProgressBar1", {0, 201, 482, 9}, nullptr},
    {"StatusBar1", {0, 210, 482, 19}, nullptr},
};

// Only labels, line edits and push buttons report text; anything else yields an empty string and
// is never compared, since its placement text is nullptr.
QString text_of(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        return button->text();
    }
    return {};
}

using LayoutTest = WindowTest;

TEST_F(LayoutTest, EveryControlWhereDesignedWithItsInitialText) {
    for (const auto& p : kPlacements) {
        SCOPED_TRACE(p.name);
        // Controls are found by object name, so renaming a widget fails this lookup with
        // ASSERT_NE.
        auto* widget = form->findChild<QWidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->pos(), p.geometry.topLeft());
        if (qobject_cast<QLabel*>(widget) != nullptr) {
            EXPECT_GE(widget->width(), p.geometry.width());
            EXPECT_GE(widget->height(), p.geometry.height());
            // No clipping: the label is at least as large as its text needs.
            EXPECT_GE(widget->width(), widget->sizeHint().width());
        } else {
            EXPECT_EQ(widget->size(), p.geometry.size());
        }
        if (p.text != nullptr) {
            EXPECT_EQ(text_of(widget), QString::fromUtf8(p.text));
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // The caption must fit with 8 pixels to spare, and screen readers get the same text as
            // the button shows.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8);
            EXPECT_EQ(button->accessibleName(), button->text());
        }
    }
    // Edit1 takes its accessible name from the label above it; Edit6 has no label and gets a name
    // of its own.
    EXPECT_EQ(form->Edit1->accessibleName(), "Heading:");
    EXPECT_EQ(form->Edit6->accessibleName(), "Extension");
}

TEST_F(LayoutTest, InitialState) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Нарезник v0.2"));
    // 482 by 229 is the bottom edge of StatusBar1 (210 + 19) at the full designed width.
    EXPECT_EQ(form->centralWidget()->size(), QSize(482, 229));
    // The same layout on a denser screen (QT_SCALE_FACTOR), scaled as a whole.
    const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                             : 1.0;
    // With QT_SCALE_FACTOR unset, the ratio must be exactly 1.0; otherwise it must equal the
    // variable's value.
    EXPECT_EQ(form->devicePixelRatio(), scale);
    EXPECT_EQ(form->pos(), QPoint(191, 107));
    EXPECT_EQ(form->ProgressBar1->minimum(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_EQ(form->status_text(), QString());
    EXPECT_EQ(form->RichEdit1.count(), 0u);
    EXPECT_EQ(form->result_rows().size(), 0u);
    EXPECT_TRUE(form->OpenDialog1.file_name().isEmpty());
    EXPECT_EQ(form->ListView1->model()->headerData(0, Qt::Horizontal).toString(), "Type");
    EXPECT_EQ(form->ListView1->model()->headerData(1, Qt::Horizontal).toString(), "Pos");
    // The Type and Pos columns are 50 and 100 pixels wide.
    EXPECT_EQ(form->ListView1->header()->sectionSize(0), 50);
    EXPECT_EQ(form->ListView1->header()->sectionSize(1), 100);

    // The menu bar holds one plain action, About, with no submenu, so clicking it runs it at once.
    const auto actions = form->MainMenu1->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.front()->text(), "About");
    EXPECT_EQ(actions.front()->menu(), nullptr);
}

TEST_F(LayoutTest, TabOrderAsDesigned) {
    // Showing is needed because hidden widgets are skipped below; on a hidden form every widget
    // would be skipped and the inner loop would never stop.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QStringList expected = {"Button2", "ListView1", "Edit1",   "Edit2", "Button1", "Edit3",
                                  "Edit4",   "Button3",   "Button4", "Edit5", "Button5", "Edit6"};
    QStringList chain;
    QWidget* widget = form->Button2;
    for (int i = 0; i < expected.size(); ++i) {
        chain << widget->objectName();
        widget = widget->nextInFocusChain();
        // Labels, bevels and other widgets that take no focus are stepped over, so only the 12
        // focusable controls are counted.
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible()) {
            widget = widget->nextInFocusChain();
        }
    }
    EXPECT_EQ(chain, expected);
    // After 12 steps the chain is back at Button2, so the cycle holds exactly these controls in
    // this order.
    EXPECT_EQ(widget, form->Button2);
}

// Enter runs a focused push button, as Space does; nothing else about the
// keyboard changes.
TEST_F(LayoutTest, EnterRunsTheFocusedButton) {
    // runs says whether the press should fire the button. One and All with no file opened show the
    // notice "Файл не открыт!".
    struct Press {
        const char* what;
        QWidget* target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool auto_repeat;
        bool runs;
    };
    const Press presses[] = {
        {"Return on One", form->Button1, Qt::Key_Return, Qt::NoModifier, false, true},
        {"keypad Enter on All", form->Button3, Qt::Key_Enter, Qt::KeypadModifier, false, true},
        {"Space on One", form->Button1, Qt::Key_Space, Qt::NoModifier, false, true},
        {"Ctrl+Return on One", form->Button1, Qt::Key_Return, Qt::ControlModifier, false, false},
        {"a held Return repeating", form->Button1, Qt::Key_Return, Qt::NoModifier, true, false},
        {"Return in Adress 1", form->Edit3, Qt::Key_Return, Qt::NoModifier, false, false},
    };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (const Press& press : presses) {
        SCOPED_TRACE(press.what);
        dialogs.shown.clear();
        press.target->setFocus();
        // An auto-repeated press is built by hand to carry the repeat flag and sent directly to
        // the target.
        if (press.auto_repeat) {
            QKeyEvent repeated(QEvent::KeyPress, press.key, press.modifiers, QString(), true);
            QCoreApplication::sendEvent(press.target, &repeated);
        } else {
            QTest::keyClick(press.target, press.key, press.modifiers);
        }
        const std::vector<ScriptedDialogs::Shown> expected =
            press.runs
                ? std::vector<ScriptedDialogs::Shown>{{"message", "Message", "Файл не открыт!"}}
                : std::vector<ScriptedDialogs::Shown>{};
        EXPECT_EQ(dialogs.shown, expected);
    }
    EXPECT_EQ(form->Button1->text(), "One");
    // The button keeps autoDefault off, so Enter acts only on the button that has focus.
    EXPECT_FALSE(form->Button1->autoDefault());
}

TEST_F(LayoutTest, NoMaximizeAndEveryResizeRefused) {
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QSize designed = form->size();
    EXPECT_EQ(form->minimumSize(), designed);
    EXPECT_EQ(form->maximumSize(), designed);
    // Minimum and maximum both equal the designed size, so this resize request must leave the size
    // unchanged.
    form->resize(designed.width() + 100, designed.height() + 50);
    QTest::qWait(10);
    EXPECT_EQ(form->size(), designed);
    int width = 800;
    int height = 600;
    // The resize hook refuses any proposed size, here 800 by 600.
    EXPECT_FALSE(form->FormCanResize(width, height));

    // Minimizing and restoring must also bring back the designed size.
    form->showMinimized();
    QTest::qWait(10);
    form->showNormal();
    QTest::qWait(10);
    EXPECT_EQ(form->size(), designed);
}

TEST_F(LayoutTest, AboutShowsTheVersionAndChangesNothing) {
    form->About1->trigger();
    EXPECT_EQ(dialogs.shown,
              (std::vector<ScriptedDialogs::Shown>{
                  {"message", "About", "Нарезник v0.2 (c) 2026 the Нарезник developers"}}));
    EXPECT_EQ(form->status_text(), QString());
}

// The caption and About are literal texts; they must name the version the build gives the
// command line, the package and the metainfo.
TEST_F(LayoutTest, CaptionAndAboutNameTheProjectVersion) {
    // The version macro is pasted into a string literal at compile time, so the caption and About
    // text must match the version the build defines.
    const QString named = QStringLiteral("Нарезник v" NAREZNIK_PROJECT_VERSION);
    EXPECT_EQ(form->windowTitle(), named);
    form->About1->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(named + u' '));
}

}  // namespace
