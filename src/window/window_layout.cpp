// TForm1's fixed layout: every control's place, text and name in one table.
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>
#include <string_view>
#include <variant>

#include "Unit1.h"
#include "carving/pieces/initial_prefix.h"
#include "push_button.h"
#include "result_table_model.h"
#include "result_table_view.h"

namespace {

// The client area under the menu, in which every control has its fixed place.
constexpr int kClientWidth = 482;
constexpr int kClientHeight = 229;

// Which of the window's controls a row of the table makes; its type gives the kind.
using Control = std::variant<ResultTableView * TForm1::*, QFrame * TForm1::*, QLabel * TForm1::*,
                             QLineEdit * TForm1::*, QPushButton * TForm1::*,
                             QProgressBar * TForm1::*, QStatusBar * TForm1::*>;

struct ControlPlace {
    Control control;
    const char* name;
    QRect place;                  // in the client area; a label grows to fit its text
    std::string_view text;        // a caption, or an edit's initial text (UTF-8)
    std::string_view accessible;  // what screen readers call it; empty: its text
};

// In the order they are made, which is the order they are stacked in, the
// bevels lowered beneath the rest.
const ControlPlace kControls[] = {
    {&TForm1::ListView1, "ListView1", {0, 0, 250, 201}, "", "Results"},
    {&TForm1::Bevel1, "Bevel1", {256, 0, 89, 201}, "", ""},
    {&TForm1::Label2, "Label2", {264, 0, 43, 13}, "Heading:", ""},
    {&TForm1::Edit1, "Edit1", {264, 16, 73, 21}, "WAVE", "Heading:"},
    {&TForm1::Label1, "Label1", {264, 48, 51, 13}, "Correction:", ""},
    {&TForm1::Edit2, "Edit2", {264, 64, 73, 21}, "-8", "Correction:"},
    {&TForm1::Button2, "Button2", {264, 104, 75, 25}, "Find", ""},
    {&TForm1::Button4, "Button4", {264, 136, 75, 25}, "SaveList", ""},
    {&TForm1::Button5, "Button5", {264, 168, 75, 25}, "LoadList", ""},
    {&TForm1::Bevel2, "Bevel2", {345, 0, 137, 201}, "", ""},
    {&TForm1::Label3, "Label3", {352, 0, 44, 13}, "Adress 1:", ""},
    {&TForm1::Edit3, "Edit3", {352, 16, 89, 21}, "", "Adress 1:"},
    {&TForm1::Label4, "Label4", {352, 48, 44, 13}, "Adress 2:", ""},
    {&TForm1::Edit4, "Edit4", {352, 64, 89, 21}, "", "Adress 2:"},
    {&TForm1::Label5, "Label5", {352, 96, 50, 13}, "Extract as:", ""},
    {&TForm1::Edit5, "Edit5", {352, 112, 121, 21}, carving::kInitialPrefix, "Extract as:"},
    {&TForm1::Edit6, "Edit6", {352, 136, 57, 21}, ".wav", "Extension"},
    {&TForm1::Button1, "Button1", {352, 168, 57, 25}, "One", ""},
    {&TForm1::Button3, "Button3", {416, 168, 57, 25}, "All", ""},
    {&TForm1::ProgressBar1, "ProgressBar1", {0, 201, 482, 9}, "", "Progress"},
    {&TForm1::StatusBar1, "StatusBar1", {0, 210, 482, 19}, "", "Status"},
};

QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Widget>
Widget* place(Widget* widget, const ControlPlace& control, QWidget* client) {
    widget->setParent(client);
    widget->setObjectName(QString::fromLatin1(control.name));
    widget->setAccessibleName(
        text_of(control.accessible.empty() ? control.text : control.accessible));
    widget->setGeometry(control.place);
    return widget;
}

// Labels grow to fit their text, so that a substitute font a little wider
// than MS Sans Serif never clips them.
void made(QLabel*& slot, const ControlPlace& control, QWidget* client) {
    slot = place(new QLabel(text_of(control.text)), control, client);
    slot->resize(slot->size().expandedTo(slot->sizeHint()));
}

void made(QLineEdit*& slot, const ControlPlace& control, QWidget* client) {
    slot = place(new QLineEdit(text_of(control.text)), control, client);
}

void made(QPushButton*& slot, const ControlPlace& control, QWidget* client) {
    slot = place(new PushButton(text_of(control.text)), control, client);
}

void made(QFrame*& slot, const ControlPlace& control, QWidget* client) {
    slot = place(new QFrame, control, client);
    slot->setFrameStyle(QFrame::Box | QFrame::Sunken);
    slot->lower();
}

void made(ResultTableView*& slot, const ControlPlace& control, QWidget* client) {
    slot = place(new ResultTableView, control, client);
}

void made(QStatusBar*& slot, const ControlPlace& control, QWidget* client) {
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    slot = place(bar, control, client);
}

// The progress bar is made with the window, whose progress range holds it.
void made(QProgressBar*& slot, const ControlPlace& control, QWidget* client) {
    place(slot, control, client);
}

QFont window_font() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

}  // namespace

void TForm1::build_layout() {
    setWindowTitle(QStringLiteral("Нарезник v0.2"));
    setObjectName(QStringLiteral("Form1"));
    setFont(window_font());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setBackgroundRole(QPalette::Button);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    About1 = MainMenu1->addAction(QStringLiteral("About"));
    About1->setObjectName(QStringLiteral("About1"));
    setMenuBar(MainMenu1);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    for (const ControlPlace& control : kControls) {
        std::visit([&](auto member) { made(this->*member, control, client); }, control.control);
    }
    ListView1->setModel(model_);
    ListView1->header()->resizeSection(0, 50);
    ListView1->header()->resizeSection(1, 100);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    status_panel_ = new QLabel;
    status_panel_->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar1->addWidget(status_panel_, 1);

    // The fixed tab order, which keyboard users learn; the hidden list store
    // and the progress bar take no focus.
    QWidget* const chain[] = {Button2, ListView1, Edit1,   Edit2, Button1, Edit3,
                              Edit4,   Button3,   Button4, Edit5, Button5, Edit6};
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
    Button2->setFocus();

    move(191, 107);
    adjustSize();
    designed_size_ = size();
    setFixedSize(designed_size_);
    // The status text changes for every piece of All: a panel of a fixed size
    // takes each text without laying the status bar out again.
    StatusBar1->layout()->activate();
    status_panel_->setFixedSize(status_panel_->size());
}
