/*
 * Sends notices and warnings to standard error with one unbuffered write call each, prefixed with
 * the program's name. When a progress line is given, it is erased first, so that the notice does
 * not land inside it.
 */
#include "standard_error.h"

#include <unistd.h>

#include "terminal_progress.h"

namespace command_line {
namespace {

std::string quoted(std::string_view path) {
    return "'" + std::string(path) + "'";
}

}  // namespace

void write_to_standard_error(std::string_view text) noexcept {
    // Nothing is left to do when this fails.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

void write_notice(std::string_view text, TerminalProgress* progress) {
    if (progress != nullptr) {
        progress->erase();
    }
    write_to_standard_error("nareznik-cli: " + std::string(text) + "\n");
}

void write_warning(std::string_view text, TerminalProgress* progress) {
    write_notice("warning: " + std::string(text), progress);
}

void write_piece_warnings(std::string_view path, const std::vector<std::string>& warnings,
                          TerminalProgress* progress) {
    for (const std::string& warning : warnings) {
        // Each warning reads "'<path>' <warning>" on a line of its own, so a piece with three
        // warnings writes three lines.
        write_warning(quoted(path) + " " + warning, progress);
    }
}

}  // namespace command_line
