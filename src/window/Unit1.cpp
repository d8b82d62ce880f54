#include "Unit1.h"

#include <QAction>
#include <QBackingStore>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <limits>
#include <variant>

#include "carving/error.h"
#include "carving/heading.h"
#include "carving/initial_prefix.h"
#include "carving/integer_text.h"
#include "carving/list_file_reader.h"
#include "carving/list_file_writer.h"
#include "carving/piece_cut.h"
#include "carving/signature_search.h"
#include "push_button.h"
#include "result_table_model.h"
#include "result_table_view.h"
#include "running_batch.h"
#include "user_dialogs.h"
#include "window_search.h"

TForm1* Form1 = nullptr;

namespace {

const QString kCaption = QStringLiteral("Нарезник v0.2");
const QString kAboutText = QStringLiteral("Нарезник v0.2 (c) 2026 the Нарезник developers");
const QString kNoticeCaption = QStringLiteral("Message");
const QString kNoDataFile = QStringLiteral("Файл не открыт!");
const QString kOpenDataFileNow = QStringLiteral("Теперь открой файл");
const QString kShortHeading = QStringLiteral("Заголовок должен состоять из четырёх символов!");
const QString kHeadingOutsideCodePage =
    QStringLiteral("Заголовок можно набрать только буквами кодовой страницы Windows-1251!");

const QString kInitialPrefix =
    QString::fromUtf8(carving::kInitialPrefix.data(), carving::kInitialPrefix.size());

// The client area under the menu, in which every control has its fixed place.
constexpr int kClientWidth = 482;
constexpr int kClientHeight = 229;

std::string to_path(const QString& file_name) {
    return QFile::encodeName(file_name).toStdString();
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

const QString& notice_for(carving::HeadingProblem problem) {
    return problem == carving::HeadingProblem::too_short ? kShortHeading : kHeadingOutsideCodePage;
}

}  // namespace

bool FileDialog::execute() {
    auto chosen = kind_ == Kind::Open ? dialogs_.open_file(owner_, file_name_)
                                      : dialogs_.save_file(owner_, file_name_);
    if (!chosen) {
        return false;
    }
    file_name_ = *chosen;
    return true;
}

TForm1::TForm1(UserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      ProgressBar1(new QProgressBar),
      OpenDialog1(FileDialog::Kind::Open, dialogs, this),
      SaveDialog1(FileDialog::Kind::Save, dialogs, this),
      dialogs_(dialogs),
      model_(new ResultTableModel(rows_, this)),
      progress_(*ProgressBar1) {
    build_layout();
    bind_commands();
}

TForm1::~TForm1() {
    stop_batch();
    // The controls and the table's model read rows_ and RichEdit1, which die
    // before ~QWidget deletes the children: delete those first.
    delete centralWidget();
    delete model_;
}

void TForm1::build_layout() {
    setWindowTitle(kCaption);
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

    const auto place = [client](QWidget* widget, const char* name, const QString& accessible,
                                int left, int top, int width, int height) {
        widget->setParent(client);
        widget->setObjectName(QString::fromLatin1(name));
        widget->setAccessibleName(accessible);
        widget->setGeometry(left, top, width, height);
    };
    // Labels grow to fit their text, so that a substitute font a little
    // wider than MS Sans Serif never clips them.
    const auto label = [&](const char* name, const QString& text, int left, int top, int width,
                           int height) {
        auto* widget = new QLabel(text);
        place(widget, name, text, left, top, width, height);
        const QSize fit = widget->sizeHint();
        widget->resize(std::max(width, fit.width()), std::max(height, fit.height()));
        return widget;
    };
    const auto edit = [&](const char* name, const QString& accessible, const QString& text,
                          int left, int top, int width) {
        auto* widget = new QLineEdit(text);
        place(widget, name, accessible, left, top, width, 21);
        return widget;
    };
    const auto button = [&](const char* name, const QString& text, int left, int top, int width) {
        auto* widget = new PushButton(text);
        place(widget, name, text, left, top, width, 25);
        return widget;
    };
    const auto bevel = [&](const char* name, int left, int top, int width, int height) {
        auto* widget = new QFrame;
        widget->setFrameStyle(QFrame::Box | QFrame::Sunken);
        place(widget, name, QString(), left, top, width, height);
        widget->lower();
        return widget;
    };

    ListView1 = new ResultTableView;
    place(ListView1, "ListView1", QStringLiteral("Results"), 0, 0, 250, 201);
    ListView1->setModel(model_);
    ListView1->header()->resizeSection(0, 50);
    ListView1->header()->resizeSection(1, 100);

    Bevel1 = bevel("Bevel1", 256, 0, 89, 201);
    Label2 = label("Label2", QStringLiteral("Heading:"), 264, 0, 43, 13);
    Edit1 = edit("Edit1", QStringLiteral("Heading:"), QStringLiteral("WAVE"), 264, 16, 73);
    Label1 = label("Label1", QStringLiteral("Correction:"), 264, 48, 51, 13);
    Edit2 = edit("Edit2", QStringLiteral("Correction:"), QStringLiteral("-8"), 264, 64, 73);
    Button2 = button("Button2", QStringLiteral("Find"), 264, 104, 75);
    Button4 = button("Button4", QStringLiteral("SaveList"), 264, 136, 75);
    Button5 = button("Button5", QStringLiteral("LoadList"), 264, 168, 75);

    Bevel2 = bevel("Bevel2", 345, 0, 137, 201);
    Label3 = label("Label3", QStringLiteral("Adress 1:"), 352, 0, 44, 13);
    Edit3 = edit("Edit3", QStringLiteral("Adress 1:"), QString(), 352, 16, 89);
    Label4 = label("Label4", QStringLiteral("Adress 2:"), 352, 48, 44, 13);
    Edit4 = edit("Edit4", QStringLiteral("Adress 2:"), QString(), 352, 64, 89);
    Label5 = label("Label5", QStringLiteral("Extract as:"), 352, 96, 50, 13);
    Edit5 = edit("Edit5", QStringLiteral("Extract as:"), kInitialPrefix, 352, 112, 121);
    Edit6 = edit("Edit6", QStringLiteral("Extension"), QStringLiteral(".wav"), 352, 136, 57);
    Button1 = button("Button1", QStringLiteral("One"), 352, 168, 57);
    Button3 = button("Button3", QStringLiteral("All"), 416, 168, 57);

    place(ProgressBar1, "ProgressBar1", QStringLiteral("Progress"), 0, 201, 482, 9);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    place(StatusBar1, "StatusBar1", QStringLiteral("Status"), 0, 210, 482, 19);
    status_panel_ = new QLabel;
    status_panel_->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar1->addWidget(status_panel_, 1);

    // The fixed tab order, which keyboard users learn; the hidden list store
    // and the progress bar take no focus.
    const QWidget* chain[] = {Button2, ListView1, Edit1,   Edit2, Button1, Edit3,
                              Edit4,   Button3,   Button4, Edit5, Button5, Edit6};
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        setTabOrder(const_cast<QWidget*>(chain[i - 1]), const_cast<QWidget*>(chain[i]));
    }
    Button2->setFocus();

    move(191, 107);
    adjustSize();
    designed_size_ = size();
    setFixedSize(designed_size_);
}

void TForm1::bind_commands() {
    const auto bind = [this](QPushButton* button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { run_command([this, handler] { (this->*handler)(); }); });
    };
    bind(Button1, &TForm1::Button1Click);
    bind(Button2, &TForm1::Button2Click);
    bind(Button3, &TForm1::Button3Click);
    bind(Button4, &TForm1::Button4Click);
    bind(Button5, &TForm1::Button5Click);
    connect(About1, &QAction::triggered, this, [this] { run_command([this] { About1Click(); }); });
}

template <typename Command>
void TForm1::run_command(Command&& command) noexcept {
    try {
        command();
    } catch (const std::exception& failure) {
        dialogs_.error(this, QString::fromUtf8(failure.what()));
    } catch (...) {
        dialogs_.error(this, QStringLiteral("The command failed for an unknown reason"));
    }
}

QString TForm1::status_text() const {
    return status_panel_->text();
}

void TForm1::set_status(const QString& text) {
    status_panel_->setText(text);
    // Paint now: the window handles no events while a command runs.
    status_panel_->repaint();
}

void TForm1::paint_now() {
    // repaint() paints what is out of date and puts only that on screen, on
    // the view that the rest is already there. After a dialog closes, the
    // screen under it holds the dialog until the window handles the expose,
    // so the whole backing store goes on screen as well.
    repaint();
    if (QBackingStore* store = backingStore(); store != nullptr && windowHandle() != nullptr) {
        store->flush(QRegion(rect()), windowHandle());
    }
}

void TForm1::notice(const QString& text) {
    dialogs_.message(this, kNoticeCaption, text);
}

void TForm1::About1Click() {
    dialogs_.message(this, QStringLiteral("About"), kAboutText);
}

bool TForm1::FormCanResize(int&, int&) {
    return false;
}

void TForm1::closeEvent(QCloseEvent* event) {
    stop_batch();
    QMainWindow::closeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    int width = event->size().width();
    int height = event->size().height();
    if (designed_size_.isValid() && event->size() != designed_size_ &&
        !FormCanResize(width, height)) {
        QTimer::singleShot(0, this, [this] { resize(designed_size_); });
    }
}

void TForm1::Button2Click() {
    const auto heading = carving::signature_from_heading(Edit1->text().toStdString());
    if (const auto* problem = std::get_if<carving::HeadingProblem>(&heading)) {
        notice(notice_for(*problem));
        return;
    }
    if (!OpenDialog1.execute()) {
        return;
    }
    const std::int64_t correction = carving::parse_integer_text(Edit2->text().toStdString());
    Fin(OpenDialog1.file_name(), std::get<carving::Signature>(heading), correction);
}

void TForm1::Fin(const QString& file_name, const carving::Signature& signature,
                 std::int64_t correction) {
    carving::FileDescriptor file;
    try {
        file = carving::FileDescriptor::open_for_reading(
            to_path(file_name), carving::AcceptedFiles::regular_files_and_block_devices);
    } catch (const carving::Error&) {
        return;  // a data file that cannot be opened ends Find quietly
    }
    WindowSearch search({rows_, RichEdit1, progress_, *model_,
                         [this](const QString& text, bool paint_all) {
                             set_status(text);
                             if (paint_all) {
                                 paint_now();
                             }
                         }},
                        Edit1->text().toStdString(), correction);
    try {
        carving::search_file(file, signature, correction, search);
    } catch (...) {
        search.search_failed();  // the rows found before the failure stay, and are shown
        throw;
    }
    search.publish_rows();
}

// One. False when it refused to run because there is no current data file.
bool TForm1::cut_one() {
    if (OpenDialog1.file_name().isEmpty()) {
        notice(kNoDataFile);
        return false;
    }
    carving::cut_piece({
        .data_file = to_path(OpenDialog1.file_name()),
        .start_text = Edit3->text().toStdString(),
        .end_text = Edit4->text().toStdString(),
        .prefix = to_path(Edit5->text()),
        .extension = to_path(Edit6->text()),
    });
    set_status(Edit5->text() + Edit3->text() + Edit6->text() + QStringLiteral(" ok!"));
    return true;
}

void TForm1::Button1Click() {
    cut_one();
}

void TForm1::Button3Click() {
    if (OpenDialog1.file_name().isEmpty()) {
        notice(kNoDataFile);
        return;
    }
    RunningBatch run(RichEdit1, running_batch_);
    progress_.set_maximum(static_cast<std::int64_t>(run.batch().last_index()));

    // Events run between pieces, so anything may happen meanwhile: the list
    // replaced (LoadList), the window closed or destroyed, All started again.
    // Each of those calls this batch off; it then ends quietly, touching
    // nothing of a window that may be gone.
    while (!run.batch().done()) {
        const carving::PieceBatch::Pair pair = run.batch().next();
        Edit3->setText(QString::fromStdString(pair.start_text));
        Edit4->setText(QString::fromStdString(pair.end_text));
        if (!cut_one()) {
            return;
        }
        progress_.set_position(static_cast<std::int64_t>(pair.index));
        QCoreApplication::processEvents();
        if (run.called_off()) {
            return;
        }
    }
    progress_.set_position(0);
    set_status(QStringLiteral("Extract complit!"));
}

void TForm1::stop_batch() noexcept {
    if (running_batch_ != nullptr) {
        running_batch_->call_off();
    }
}

void TForm1::Button4Click() {
    if (!SaveDialog1.execute()) {
        return;
    }
    carving::write_list_file(to_path(SaveDialog1.file_name()), RichEdit1,
                             to_path(OpenDialog1.file_name()));
}

void TForm1::Button5Click() {
    if (OpenDialog1.execute()) {
        carving::PositionList loaded = carving::read_list_file(to_path(OpenDialog1.file_name()));
        // A batch under way was cutting along the old list: its remaining
        // pairs mean nothing in the new one.
        stop_batch();
        RichEdit1 = std::move(loaded);
    }
    notice(kOpenDataFileNow);
    OpenDialog1.clear_file_name();
    OpenDialog1.execute();
}
