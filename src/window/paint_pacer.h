#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

// Where a pacer reads the time: the steady clock in the program; a test steps
// its own.
using PaintClock = std::function<std::chrono::nanoseconds()>;
std::chrono::nanoseconds steady_paint_clock();

// Counts the commands under way. They nest where a command lets events run
// (All): a click handled meanwhile runs inside it.
class CommandNesting {
  public:
    CommandNesting() noexcept { ++depth_; }
    ~CommandNesting() { --depth_; }
    CommandNesting(const CommandNesting&) = delete;
    CommandNesting& operator=(const CommandNesting&) = delete;
    static int depth() noexcept { return depth_; }

  private:
    static inline int depth_ = 0;
};

// While it lives, the window is painted at most once a frame, as often as a
// screen shows it: for All, which changes the fields, the status text and the
// progress bar for every piece and lets events run between pieces. Every
// change still reaches the widgets at once; only their painting waits.
//
// Every paint of the window's widgets, asked for at once (repaint) or for the
// event loop (update), starts as the window's update request. The pacer holds
// those back, which leaves what is out of date marked; frame_ended() paints
// it once a frame's time has passed since the last paint, and the pacer's end
// paints what is left, so that the screen shows how the command ended. A
// command started meanwhile (a click while All lets events run) paints as it
// always does.
//
// Safe if the window is destroyed meanwhile: the pacer then does nothing.
class PaintPacer final : public QObject {
  public:
    PaintPacer(QWidget& window, PaintClock clock);
    PaintPacer(const PaintPacer&) = delete;
    PaintPacer& operator=(const PaintPacer&) = delete;
    ~PaintPacer() override;

    // Whether a frame's time has passed since the last paint; if so, the
    // frame is the caller's to show and paint() (the clock restarts). Cheap:
    // asked after every piece.
    bool frame_ended();
    // Paints what is out of date.
    void paint();

    // How long the window's screen shows a frame.
    static std::chrono::nanoseconds frame_of(const QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> window_;
    PaintClock clock_;
    std::chrono::nanoseconds frame_;
    std::chrono::nanoseconds last_paint_;
    int depth_ = CommandNesting::depth();
    bool painting_ = false;
};
