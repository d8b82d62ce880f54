#include "standard_error.h"

#include <unistd.h>

#include "carving/pieces/piece_cut.h"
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
        write_warning(quoted(path) + " " + warning, progress);
    }
}

void write_short_piece_warning(const carving::PieceCut& cut, TerminalProgress* progress) {
    if (cut.bytes_copied < cut.range_length) {
        write_warning(quoted(cut.path) + " holds " + std::to_string(cut.bytes_copied) + " of its " +
                          std::to_string(cut.range_length) + " bytes: the data file ended first",
                      progress);
    }
}

}  // namespace command_line
