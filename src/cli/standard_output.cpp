/*
 * One process-wide buffer collects standard output and writes it out in flushes. Each flush loops
 * until every byte is written and throws on a failed write. Text longer than the room left is
 * split across as many flushes as it needs.
 */
#include "standard_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "carving/files/error.h"
#include "carving/files/interrupted_calls.h"

namespace command_line {

StandardOutput& StandardOutput::get() {
    static StandardOutput output;
    return output;
}

StandardOutput::StandardOutput()
    : buffer_(std::make_unique_for_overwrite<char[]>(kCapacity)),
      interactive_(::isatty(STDOUT_FILENO) == 1) {}

void StandardOutput::append_long(std::string_view text) {
    while (!text.empty()) {
        // The buffer is flushed only when it is full, so each part first fills whatever room is
        // left before any write is made.
        if (used_ == kCapacity) {
            flush();
        }
        const std::size_t part = std::min(text.size(), kCapacity - used_);
        append(text.substr(0, part));
        text.remove_prefix(part);
    }
}

void StandardOutput::flush() {
    std::size_t written = 0;
    while (written < used_) {
        const ssize_t n = carving::retry_while_interrupted(
            [&] { return ::write(STDOUT_FILENO, buffer_.get() + written, used_ - written); });
        if (n <= 0) {
            // The reason is taken from this very call: a write that wrote
            // nothing without an error is reported as a full device.
            const int reason = n < 0 ? errno : ENOSPC;
            // The buffer is emptied even on failure, so a later flush, such as the one made while
            // reporting this error, does not try the same bytes again.
            used_ = 0;
            throw carving::SystemError(
                "Cannot write to standard output: " + std::generic_category().message(reason),
                reason);
        }
        written += static_cast<std::size_t>(n);
    }
    used_ = 0;
}

}  // namespace command_line
