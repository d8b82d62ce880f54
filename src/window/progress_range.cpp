/*
 * Keeps a 64-bit maximum and position and mirrors them onto a QProgressBar, whose range is int.
 * When the maximum is larger than int can hold, both values go through scaled(). set_maximum first
 * pulls the position back inside the new range, and only then updates the bar.
 */
#include "progress_range.h"

#include <QProgressBar>
#include <algorithm>
#include <limits>

#include "carving/files/error.h"
#include "carving/text/integer_text.h"

void ProgressRange::set_maximum(std::int64_t maximum) {
    if (maximum < 0) {
        throw carving::Error("The progress range 0 to " + carving::render_decimal(maximum) +
                             " is not valid");
    }
    maximum_ = maximum;
    position_ = std::min(position_, maximum_);
    bar_.setRange(0, scaled(maximum_));
    bar_.setValue(scaled(position_));
}

void ProgressRange::set_position(std::int64_t position) {
    position_ = std::clamp<std::int64_t>(position, 0, maximum_);
    const int value = scaled(position_);
    // Cheap to call for every occurrence: the widget is touched only when
    // what it shows moves.
    if (value != bar_.value()) {
        bar_.setValue(value);
    }
}

int ProgressRange::scaled(std::int64_t value) const noexcept {
    constexpr std::int64_t kWidgetMaximum = std::numeric_limits<int>::max();
    if (maximum_ <= kWidgetMaximum) {
        return static_cast<int>(value);
    }
    // long double keeps value × kWidgetMaximum from overflowing. With maximum_ 4294967296 and
    // value 2147483648, the result is 2147483648 × 2147483647 / 4294967296, truncated to
    // 1073741823, which is half the bar.
    return static_cast<int>(static_cast<long double>(value) * kWidgetMaximum /
                            static_cast<long double>(maximum_));
}
