/*
 * Draws and clears a progress line on standard error. The constructor decides once whether
 * anything is drawn. set_position redraws at once the first time, then at most every 100 ms. Each
 * line starts with a carriage return, so it overwrites the last one. erase and the destructor
 * clear the line only while one is shown.
 */
#include "terminal_progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "standard_error.h"

namespace command_line {
namespace {

constexpr int kCells = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

bool draws_on_standard_error() {
    const char* term = std::getenv("TERM");
    // Standard error must be a terminal; an unset TERM still draws, and only "dumb" turns drawing
    // off.
    return ::isatty(STDERR_FILENO) == 1 && !(term != nullptr && std::string_view(term) == "dumb");
}

// "734.2 MiB/s"
std::string rate_text(double bytes_per_second) {
    static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // Divides until the value is below 1024 or the last unit is reached: 3 * 1024 * 1024 gives
    // "3.0 MiB/s", and anything past TiB stays in TiB.
    while (bytes_per_second >= 1024 && unit + 1 < std::size(kUnits)) {
        bytes_per_second /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s/s", bytes_per_second, kUnits[unit]);
    return text;
}

// "1:02:03" or "2:03"
std::string duration_text(double seconds) {
    const auto whole = static_cast<unsigned long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

TerminalProgress::TerminalProgress() : active_(draws_on_standard_error()) {}

TerminalProgress::~TerminalProgress() {
    erase();
}

void TerminalProgress::set_maximum(std::uint64_t maximum) noexcept {
    maximum_ = maximum;
}

void TerminalProgress::set_position(std::uint64_t done, std::uint64_t bytes) noexcept {
    if (!active_) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (!shown_ || now - drawn_at_ >= kRedrawInterval) {
        draw(done, bytes, now);
    }
}

void TerminalProgress::draw(std::uint64_t done, std::uint64_t bytes,
                            Clock::time_point now) noexcept {
    try {
        // A zero maximum, or done at or past it, counts as complete, so the bar never exceeds
        // kCells and the division never sees zero.
        const double fraction = maximum_ == 0 || done >= maximum_
                                    ? 1.0
                                    : static_cast<double>(done) / static_cast<double>(maximum_);
        const double seconds = std::chrono::duration<double>(now - started_).count();
        const auto filled = static_cast<std::size_t>(fraction * kCells);
        std::string line = "\r[";
        line.append(filled, '#');
        line.append(kCells - filled, '.');
        line.append("] ").append(std::to_string(static_cast<int>(fraction * 100))).append("%");
        // Time left scales the elapsed time by the fraction remaining: 25% done after 10 s gives
        // 10 * 0.75 / 0.25 = 30 s.
        if (seconds > 0 && done > 0) {
            line.append("  ").append(rate_text(static_cast<double>(bytes) / seconds));
            line.append("  ").append(duration_text(seconds * (1 - fraction) / fraction));
            line.append(" left");
        }
        // Clears to the end of the line, so a shorter line leaves no tail of the previous one.
        line.append("\033[K");
        write_to_standard_error(line);
        shown_ = true;
        drawn_at_ = now;
    } catch (...) {
        // Out of memory for one line of text: leave the screen as it is.
    }
}

void TerminalProgress::erase() noexcept {
    if (shown_) {
        write_to_standard_error("\r\033[K");
        shown_ = false;
    }
}

}  // namespace command_line
