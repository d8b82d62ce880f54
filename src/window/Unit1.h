#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <optional>

#include "carving/lists/position_list.h"
#include "carving/pieces/piece_batch.h"
#include "carving/pieces/piece_range.h"
#include "carving/search/signature_scan.h"
#include "file_dialog.h"
#include "paint_pacer.h"
#include "progress_range.h"
#include "result_rows.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QStatusBar;
class ResultTableModel;
class ResultTableView;
class RunningBatch;
class UserDialogs;

// The one window: its fixed layout, the shared state, and every command.
class TForm1 final : public QMainWindow {
    Q_OBJECT

  public:
    explicit TForm1(UserDialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // The commands. Each reads the fields as they are when it runs; a failure
    // throws, and the binding of the buttons shows it in the error box.
    void Button1Click();  // One
    void Button2Click();  // Find
    void Button3Click();  // All
    void Button4Click();  // SaveList
    void Button5Click();  // LoadList
    void About1Click();
    // Asked before the window takes another size; it never may.
    bool FormCanResize(int& new_width, int& new_height);

    // Searches the named data file for the signature; each occurrence at
    // offset i adds the row (Edit1's text, correction + i) and the list line
    // correction + i; the file's size ends the list block.
    void Fin(const QString& file_name, const carving::Signature& signature,
             std::int64_t correction);

    // Paints the whole window at once, for a command that is about to keep
    // the window from handling events for a while (Find's scan): what a
    // closed dialog left on screen is painted over before the wait.
    void paint_now();

    // The clock All paces its painting by; a test sets its own.
    void use_paint_clock(PaintClock clock) { paint_clock_ = std::move(clock); }

    QString status_text() const;
    const ResultRows& result_rows() const noexcept { return rows_; }
    ProgressRange& progress() noexcept { return progress_; }

    // The window's parts, named by kind and ordinal, as the commands refer to them.
    QMenuBar* MainMenu1;
    QAction* About1;
    ResultTableView* ListView1;
    carving::PositionList RichEdit1;  // the position list; never shown
    QFrame* Bevel1;
    QFrame* Bevel2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QProgressBar* ProgressBar1;
    QStatusBar* StatusBar1;
    FileDialog OpenDialog1;
    FileDialog SaveDialog1;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_layout();
    void bind_commands();
    void set_status(const QString& text);
    void notice(const QString& text);
    bool cut_one();
    // One's status text for the piece the fields name.
    void show_cut();
    void all_step(const carving::PieceBatch::Pair& pair, RunningBatch& run,
                  std::optional<carving::PieceBatch::Pair>& unshown, PaintPacer& pacer);
    carving::PieceRange all_range(const carving::PieceBatch::Pair& pair,
                                  std::optional<carving::PieceBatch::Pair>& unshown);
    void show_all_step(std::optional<carving::PieceBatch::Pair>& unshown,
                       const carving::PieceBatch::Pair* next);
    void show_pair(const carving::PieceBatch::Pair& pair);
    // Ends a running All after the piece under way.
    void stop_batch() noexcept;
    // Runs a command; a failure it throws ends it and shows the error box.
    template <typename Command>
    void run_command(Command&& command) noexcept;

    UserDialogs& dialogs_;
    ResultRows rows_;
    ResultTableModel* model_;
    QLabel* status_panel_;
    ProgressRange progress_;
    QSize designed_size_;
    RunningBatch* running_batch_ = nullptr;  // All's batch while it runs
    PaintClock paint_clock_ = steady_paint_clock;
};

// The program's one window, set by start-up.
extern TForm1* Form1;
