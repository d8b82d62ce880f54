#include "Unit1.h"

#include <QAction>
#include <QBackingStore>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <exception>
#include <optional>
#include <variant>

#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "carving/lists/list_file_reader.h"
#include "carving/lists/list_file_writer.h"
#include "carving/pieces/piece_batch.h"
#include "carving/pieces/piece_cut.h"
#include "carving/pieces/piece_range.h"
#include "carving/search/heading.h"
#include "carving/search/signature_search.h"
#include "carving/text/integer_text.h"
#include "paint_pacer.h"
#include "result_table_model.h"
#include "running_batch.h"
#include "user_dialogs.h"
#include "window_search.h"

TForm1* Form1 = nullptr;

namespace {

const QString kAboutText = QStringLiteral("Нарезник v0.2 (c) 2026 the Нарезник developers");
const QString kNoticeCaption = QStringLiteral("Message");
const QString kNoDataFile = QStringLiteral("Файл не открыт!");
const QString kOpenDataFileNow = QStringLiteral("Теперь открой файл");
const QString kShortHeading = QStringLiteral("Заголовок должен состоять из четырёх символов!");
const QString kHeadingOutsideCodePage =
    QStringLiteral("Заголовок можно набрать только буквами кодовой страницы Windows-1251!");

// A name from a field or a dialog as the core takes a path, with the
// platform's separators, so that messages name it as the user sees it. On
// Windows the core takes UTF-8; elsewhere a file name is bytes, and
// QFile::encodeName gives back the bytes the dialog decoded the name from. A
// name that does not come back whole (a lone UTF-16 surrogate) would name
// another file or none: that is the program's failure, shown as an error.
std::string to_path(const QString& file_name) {
    const QString name = QDir::toNativeSeparators(file_name);
#ifdef Q_OS_WIN
    const QByteArray bytes = name.toUtf8();
    const bool whole = QString::fromUtf8(bytes) == name;
#else
    const QByteArray bytes = QFile::encodeName(name);
    const bool whole = QFile::decodeName(bytes) == name;
#endif
    if (!whole) {
        throw carving::Error("Cannot use the name '" + name.toStdString() +
                             "' as a path: it holds a character that is not Unicode text");
    }
    return bytes.toStdString();
}

const QString& notice_for(carving::HeadingProblem problem) {
    return problem == carving::HeadingProblem::too_short ? kShortHeading : kHeadingOutsideCodePage;
}

}  // namespace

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
    const CommandNesting nesting;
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
    const std::string path = to_path(file_name);
    carving::FileDescriptor file;
    try {
        file = carving::open_data_file(path);
    } catch (const carving::Error&) {
        return;  // a data file that cannot be opened ends Find quietly
    }
    WindowSearch search({rows_, RichEdit1, progress_, *model_,
                         [this](const QString& text, bool paint_all) {
                             set_status(text);
                             // The scan keeps the window from handling events.
                             if (paint_all) {
                                 paint_now();
                             } else {
                                 status_panel_->repaint();
                             }
                         }},
                        Edit1->text().toStdString(), correction);
    try {
        // On every core, as the command line searches by default.
        carving::search_file(file, signature, correction, search,
                             {carving::default_search_threads()});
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
    const carving::PieceRange range =
        carving::read_piece_range(Edit3->text().toStdString(), Edit4->text().toStdString());
    const carving::FileDescriptor data_file =
        carving::open_data_file(to_path(OpenDialog1.file_name()));
    carving::cut_piece(data_file, range,
                       {.prefix = to_path(Edit5->text()), .extension = to_path(Edit6->text())});
    show_cut();
    return true;
}

void TForm1::show_cut() {
    set_status(Edit5->text() + Edit3->text() + Edit6->text() + QStringLiteral(" ok!"));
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
    PaintPacer pacer(*this, paint_clock_);
    std::optional<carving::PieceBatch::Pair> unshown;  // the last piece cut, not shown yet
    std::optional<carving::PieceBatch::Pair> cutting;
    try {
        run.batch().run([&](const carving::PieceBatch::Pair& pair) {
            cutting = pair;
            all_step(pair, run, unshown, pacer);
        });
    } catch (...) {
        // As One would have left it: the fields hold the pair that failed,
        // the status the last piece cut.
        show_all_step(unshown, cutting ? &*cutting : nullptr);
        throw;
    }
    if (run.called_off()) {
        return;
    }
    show_all_step(unshown, nullptr);
    progress_.set_position(0);
    set_status(QStringLiteral("Extract complit!"));
}

// One piece of All. The window shows All as One would leave it after each
// piece (the pair in Adress 1 and 2, One's status text, the progress), but
// only when that can be seen: before events run, which they do after the
// first piece and then once a frame, and when All ends. So a handler that
// runs meanwhile, and every paint, sees the pair being cut. Events run
// between pieces, so anything may happen meanwhile: the list replaced
// (LoadList), the window closed or destroyed, All started again. Each of
// those calls this batch off; it then ends quietly, touching nothing of a
// window that may be gone.
void TForm1::all_step(const carving::PieceBatch::Pair& pair, RunningBatch& run,
                      std::optional<carving::PieceBatch::Pair>& unshown, PaintPacer& pacer) {
    const bool first = pair.index == 0;
    if (run.needs_cutter() && OpenDialog1.file_name().isEmpty()) {
        show_all_step(unshown, &pair);
        notice(kNoDataFile);
        run.call_off();
        return;
    }
    const carving::PieceRange range = all_range(pair, unshown);
    const carving::PieceCutter& cutter =
        run.needs_cutter()
            ? run.cutter(to_path(OpenDialog1.file_name()),
                         {.prefix = to_path(Edit5->text()), .extension = to_path(Edit6->text())})
            : run.cutter();
    cutter.cut(range);
    unshown = pair;
    const bool frame = pacer.frame_ended();
    if (frame || first) {
        show_all_step(unshown, nullptr);
        if (frame) {
            pacer.paint();
        }
        run.events_ran();
        QCoreApplication::processEvents();
    }
}

// The range of All's pair, read from the pair's texts where Adress 1 and 2
// would hold them unchanged; else, and to report a text that is no address
// in the words One would, through the fields as One reads them.
carving::PieceRange TForm1::all_range(const carving::PieceBatch::Pair& pair,
                                      std::optional<carving::PieceBatch::Pair>& unshown) {
    const auto fits = [](const QLineEdit* field, const std::string& text) {
        return text.size() <= static_cast<std::size_t>(field->maxLength());
    };
    if (fits(Edit3, pair.start_text) && fits(Edit4, pair.end_text)) {
        try {
            return carving::read_piece_range(pair.start_text, pair.end_text);
        } catch (const carving::Error&) {  // read again through the fields
        }
    }
    show_all_step(unshown, &pair);
    return carving::read_piece_range(Edit3->text().toStdString(), Edit4->text().toStdString());
}

// Shows the last piece cut, if not shown yet, as One leaves it, then the pair
// about to be cut (if any) in the address fields.
void TForm1::show_all_step(std::optional<carving::PieceBatch::Pair>& unshown,
                           const carving::PieceBatch::Pair* next) {
    if (unshown) {
        show_pair(*unshown);
        show_cut();
        progress_.set_position(static_cast<std::int64_t>(unshown->index));
        unshown.reset();
    }
    if (next != nullptr) {
        show_pair(*next);
    }
}

void TForm1::show_pair(const carving::PieceBatch::Pair& pair) {
    Edit3->setText(QString::fromStdString(pair.start_text));
    Edit4->setText(QString::fromStdString(pair.end_text));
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
