#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace command_line {

class TerminalProgress;

// Every byte the program sends to standard error goes through here: the
// progress line, notices, warnings and the report of a failure. Nothing is
// buffered, so that each shows as it is written, and a line that cannot be
// written is no reason to stop a command.
void write_to_standard_error(std::string_view text) noexcept;

// "nareznik-cli: <text>" on a line of its own. When `progress` shows its
// line, that line is erased first; its next step draws it again.
void write_notice(std::string_view text, TerminalProgress* progress = nullptr);

// "nareznik-cli: warning: <text>".
void write_warning(std::string_view text, TerminalProgress* progress = nullptr);

// One warning for each of `warnings`, each after the piece's path in quotes.
void write_piece_warnings(std::string_view path, const std::vector<std::string>& warnings,
                          TerminalProgress* progress);

}  // namespace command_line
