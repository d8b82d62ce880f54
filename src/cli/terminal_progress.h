#pragma once

#include <cstdint>

namespace command_line {

// A progress bar on standard error, drawn only when standard error is a
// terminal, so that pipes and logs never receive it. It redraws only when the
// shown percentage moves, and takes itself off the screen when destroyed.
class TerminalProgress {
  public:
    TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;
    ~TerminalProgress();

    void set_maximum(std::uint64_t maximum) noexcept;
    void set_position(std::uint64_t position) noexcept;
    // Clears the bar's line so that a line of standard output can take it;
    // the next set_position draws the bar again.
    void erase() noexcept;

  private:
    void draw(int percent) noexcept;

    bool active_;
    std::uint64_t maximum_ = 0;
    int shown_percent_ = -1;  // -1: not on the screen
};

}  // namespace command_line
