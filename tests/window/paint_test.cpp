#include <QLabel>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "paint_pacer.h"
#include "window_fixture.h"

namespace {

// Records what a widget showed at each paint it received.
class PaintRecorder final : public QObject {
  public:
    PaintRecorder(QWidget* widget, std::function<QString()> shown) : shown_(std::move(shown)) {
        widget->installEventFilter(this);
    }
    std::vector<QString> painted;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted.push_back(shown_());
        }
        return false;
    }

  private:
    std::function<QString()> shown_;
};

class PaintTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
    }
    // The status panel's text at each of its paints.
    std::unique_ptr<PaintRecorder> record_status() {
        auto* panel = form->findChild<QLabel*>("StatusPanel");
        return std::make_unique<PaintRecorder>(panel, [panel] { return panel->text(); });
    }
    // The progress bar's position at each of its paints.
    std::unique_ptr<PaintRecorder> record_progress() {
        QProgressBar* bar = form->ProgressBar1;
        return std::make_unique<PaintRecorder>(bar,
                                               [bar] { return QString::number(bar->value()); });
    }
};

// A command that keeps the event loop waiting paints the window first: a
// change still waiting for the loop is painted at once.
TEST_F(PaintTest, PaintNowPaintsWithoutTheEventLoop) {
    PaintRecorder label(form->Label2, [] { return QString(); });
    PaintRecorder edit(form->Edit3, [] { return QString(); });
    form->Edit3->setText("100");  // asks for a paint on the next pass of the loop
    form->paint_now();
    EXPECT_EQ(label.painted.size(), 1u);
    EXPECT_EQ(edit.painted.size(), 1u);
}

// Find paints the whole window once before its scan, so that no leftover of
// the closed file dialog stays on screen meanwhile, and the progress bar as
// it moves; nothing else is painted until the search ends.
TEST_F(PaintTest, FindPaintsTheWindowOnceAndTheProgressBarAsItMoves) {
    // 8 batches of hits spread over the file, so the progress bar moves.
    const QString data = write_file("data.bin", std::string(32768, 'A'));
    form->Edit1->setText("AAAA");
    PaintRecorder label(form->Label2, [] { return QString(); });
    const auto progress = record_progress();
    find(data);
    EXPECT_EQ(form->status_text(), "Find complit!");
    EXPECT_EQ(label.painted.size(), 1u);
    // With the whole window before the scan, then at the last hit of each
    // batch of 4,096, and back at 0 at the end.
    EXPECT_EQ(progress->painted, (std::vector<QString>{"0", "4095", "8191", "12287", "16383",
                                                       "20479", "24575", "28671", "32764", "0"}));
}

// All along a list on a clock that a test steps: a quarter of a frame passes
// with each piece, so the window is painted after every fourth piece (pieces
// 3, 7, 11), and at the end as All ended, whether it ran through or a piece
// failed.
struct PacedAll {
    const char* name;
    std::vector<const char*> lines;
    std::vector<QString> statuses;  // painted; a piece's name stands for its " ok!" text
    std::vector<QString> positions;
    friend void PrintTo(const PacedAll& c, std::ostream* out) { *out << c.name; }
};

class PacedAllTest : public PaintTest, public ::testing::WithParamInterface<PacedAll> {};

TEST_P(PacedAllTest, PaintsOnceAFrameAndShowsHowAllEnded) {
    const PacedAll& c = GetParam();
    dialogs.answer_open(write_file("data.bin", "0123456789abcdef"));
    form->OpenDialog1.execute();
    form->Edit5->setText(dir_path() + "/");
    for (const char* line : c.lines) {
        form->RichEdit1.append(line);
    }
    const std::chrono::nanoseconds frame = PaintPacer::frame_of(*form);
    // Asked once as All starts, then once after each piece.
    form->use_paint_clock([&, asked = 0]() mutable { return frame * asked++ / 4; });
    const auto status = record_status();
    const auto progress = record_progress();
    form->Button3->click();
    std::vector<QString> statuses;
    for (const QString& text : c.statuses) {
        statuses.push_back(text.endsWith(".wav") ? dir_path() + "/" + text + " ok!" : text);
    }
    EXPECT_EQ(status->painted, statuses);
    EXPECT_EQ(progress->painted, c.positions);
}

INSTANTIATE_TEST_SUITE_P(Cases, PacedAllTest,
                         ::testing::Values(PacedAll{"RunsThrough",
                                                    {"0", "1", "2", "3", "4", "5", "6", "7", "8",
                                                     "9", "10", "11", "12", "13"},
                                                    {"3.wav", "7.wav", "11.wav",
                                                     "Extract complit!"},
                                                    {"3", "7", "11", "0"}},
                                           PacedAll{"APieceFails",
                                                    {"0", "1", "2", "3", "4", "5", "6", "zz"},
                                                    {"3.wav", "5.wav"},
                                                    {"3", "5"}}),
                         [](const auto& test) { return std::string(test.param.name); });

// A command started while All lets events run paints as it always does:
// Find shows its status before the scan and after it, though All holds its
// own paints back to once a frame.
TEST_F(PaintTest, AFindDuringAllPaintsAsAlways) {
    const QString data = write_file("data.bin", "0123456789");
    dialogs.answer_open(data);
    form->OpenDialog1.execute();
    form->Edit5->setText(dir_path() + "/");
    for (const char* line : {"0", "2", "4"}) {
        form->RichEdit1.append(line);
    }
    form->use_paint_clock([] { return std::chrono::nanoseconds(0); });  // never a frame
    form->Edit1->setText("\x01\x02\x03\x04");
    QTimer::singleShot(0, form.get(), [&] { find(data); });
    const auto status = record_status();
    form->Button3->click();
    EXPECT_EQ(status->painted,
              (std::vector<QString>{"Searches...", "Find complit!", "Extract complit!"}));
}

}  // namespace
