#pragma once

#include <chrono>
#include <cstdint>

namespace command_line {

// A progress line on standard error: a bar, the bytes handled per second and
// the time left. It is drawn only when standard error is a terminal whose
// TERM is not "dumb", so that pipes, logs and dumb terminals never receive
// it. It redraws at most ten times a second, and takes itself off the screen
// when destroyed.
class TerminalProgress {
  public:
    TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;
    ~TerminalProgress();

    // The work is `maximum` steps; the time left assumes the remaining steps
    // go as fast as the ones done.
    void set_maximum(std::uint64_t maximum) noexcept;
    // `done` steps of the maximum are done, `bytes` bytes handled so far.
    void set_position(std::uint64_t done, std::uint64_t bytes) noexcept;
    // Clears the line so that other output can take it; the next
    // set_position draws it again.
    void erase() noexcept;

  private:
    using Clock = std::chrono::steady_clock;

    void draw(std::uint64_t done, std::uint64_t bytes, Clock::time_point now) noexcept;

    bool active_;
    std::uint64_t maximum_ = 0;
    Clock::time_point started_ = Clock::now();
    Clock::time_point drawn_at_{};
    bool shown_ = false;
};

}  // namespace command_line
