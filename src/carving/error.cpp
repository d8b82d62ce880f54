/*
 * Builds the text of a SystemError as "<action> '<path>': <reason>", where the reason is the
 * generic error category's message for errnum, and keeps the same code beside it.
 */
#include "carving/error.h"

namespace carving {
namespace {

std::string system_message(std::string_view action, std::string_view path,
                           const std::error_code& code) {
    std::string message;
    message.append(action).append(" '").append(path).append("': ").append(code.message());
    return message;
}

}  // namespace

SystemError::SystemError(std::string_view action, std::string_view path, int errnum)
    : Error(system_message(action, path, std::error_code(errnum, std::generic_category()))),
      code_(errnum, std::generic_category()) {}

void throw_system_error(std::string_view action, std::string_view path, int errnum) {
    throw SystemError(action, path, errnum);
}

}  // namespace carving
