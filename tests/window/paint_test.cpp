#include <QTest>

#include "window_fixture.h"

namespace {

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

class PaintTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
    }
};

// A command that keeps the event loop waiting paints the window first: a
// change still waiting for the loop is painted at once.
TEST_F(PaintTest, PaintNowPaintsWithoutTheEventLoop) {
    PaintCounter label(form->Label2);
    PaintCounter edit(form->Edit3);
    form->Edit3->setText("100");  // asks for a paint on the next pass of the loop
    form->paint_now();
    EXPECT_EQ(label.count, 1);
    EXPECT_EQ(edit.count, 1);
}

// Find paints the whole window once before its scan, so that no leftover of
// the closed file dialog stays on screen meanwhile, and the progress bar as
// it moves; nothing else is painted until the search ends.
TEST_F(PaintTest, FindPaintsTheWindowOnceAndTheProgressBarAsItMoves) {
    // 8 batches of hits spread over the file, so the progress bar moves.
    const QString data = write_file("data.bin", std::string(32768, 'A'));
    form->Edit1->setText("AAAA");
    PaintCounter label(form->Label2);
    PaintCounter progress(form->ProgressBar1);
    find(data);
    EXPECT_EQ(form->status_text(), "Find complit!");
    EXPECT_EQ(label.count, 1);
    EXPECT_GE(progress.count, 4);
}

}  // namespace
