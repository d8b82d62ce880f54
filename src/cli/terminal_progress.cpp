#include "terminal_progress.h"

#include <unistd.h>

#include <string>

namespace command_line {
namespace {

constexpr int kCells = 40;

void write_to_terminal(const std::string& text) noexcept {
    // A bar that cannot be drawn is no reason to stop the command.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

TerminalProgress::TerminalProgress() : active_(::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() {
    erase();
}

void TerminalProgress::set_maximum(std::uint64_t maximum) noexcept {
    maximum_ = maximum;
}

void TerminalProgress::set_position(std::uint64_t position) noexcept {
    if (!active_) {
        return;
    }
    const int percent = maximum_ == 0 || position >= maximum_
                            ? 100
                            : static_cast<int>(static_cast<long double>(position) * 100 / maximum_);
    if (percent != shown_percent_) {
        draw(percent);
    }
}

void TerminalProgress::draw(int percent) noexcept {
    shown_percent_ = percent;
    const int filled = percent * kCells / 100;
    std::string line = "\r[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kCells - filled), '.');
    line.append("] ").append(std::to_string(percent)).append("%");
    write_to_terminal(line);
}

void TerminalProgress::erase() noexcept {
    if (shown_percent_ >= 0) {
        write_to_terminal("\r\033[K");
        shown_percent_ = -1;
    }
}

}  // namespace command_line
