#pragma once

#include <cstdint>

class QProgressBar;

// The progress bar's range is 64-bit here (file sizes), the widget's is int:
// a large range is scaled down onto what the widget holds.
class ProgressRange {
  public:
    explicit ProgressRange(QProgressBar& bar) noexcept : bar_(bar) {}
    // A maximum below the minimum 0 is refused with an Error.
    void set_maximum(std::int64_t maximum);
    void set_position(std::int64_t position);
    std::int64_t maximum() const noexcept { return maximum_; }
    std::int64_t position() const noexcept { return position_; }

  private:
    int scaled(std::int64_t value) const noexcept;

    QProgressBar& bar_;
    std::int64_t maximum_ = 100;
    std::int64_t position_ = 0;
};
