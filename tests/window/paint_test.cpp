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

}  // namespace
