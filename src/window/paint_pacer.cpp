#include "paint_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>

namespace {

// Where the screen does not say: what most screens show.
constexpr qreal kCommonRefreshRate = 60;

}  // namespace

std::chrono::nanoseconds steady_paint_clock() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

PaintPacer::PaintPacer(QWidget& window, PaintClock clock)
    : window_(&window), clock_(std::move(clock)), frame_(frame_of(window)), last_paint_(clock_()) {
    window.installEventFilter(this);
}

PaintPacer::~PaintPacer() {
    if (window_ != nullptr) {
        window_->removeEventFilter(this);
        paint();
    }
}

std::chrono::nanoseconds PaintPacer::frame_of(const QWidget& window) {
    const QScreen* screen = window.screen();
    const qreal rate = screen != nullptr && screen->refreshRate() >= 1 ? screen->refreshRate()
                                                                       : kCommonRefreshRate;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / rate));
}

bool PaintPacer::frame_ended() {
    const std::chrono::nanoseconds now = clock_();
    if (now - last_paint_ < frame_ || window_ == nullptr) {
        return false;
    }
    last_paint_ = now;
    return true;
}

// A request held back leaves what is out of date marked in the window, which
// asks for no other paint in the event loop until it has painted.
bool PaintPacer::eventFilter(QObject*, QEvent* event) {
    return event->type() == QEvent::UpdateRequest && !painting_ &&
           CommandNesting::depth() == depth_;
}

void PaintPacer::paint() {
    if (window_ == nullptr) {
        return;
    }
    painting_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_.data(), &request);
    painting_ = false;
}
