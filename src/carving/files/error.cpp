/*
 * Formats the messages of SystemError and ReadError: action, quoted path, an optional place, then
 * the reason system_reason gives for the code's value. ReadError goes through the whole-message
 * constructor, so " at offset N" sits inside the text while errnum stays the code.
 */
#include "carving/files/error.h"

#include <string>

#include "carving/files/system_calls.h"

namespace carving {
namespace {

// "<action> '<path>'<where>: <the reason>".
std::string system_message(std::string_view action, std::string_view path, std::string_view where,
                           const std::error_code& code) {
    std::string message;
    message.append(action).append(" '").append(path).append("'").append(where);
    message.append(": ").append(system_reason(code.value()));
    return message;
}

}  // namespace

SystemError::SystemError(std::string_view action, std::string_view path, int errnum)
    : Error(system_message(action, path, {}, std::error_code(errnum, std::generic_category()))),
      code_(errnum, std::generic_category()) {}

SystemError::SystemError(const std::string& message, int errnum)
    : Error(message), code_(errnum, std::generic_category()) {}

ReadError::ReadError(std::string_view path, std::uint64_t offset, int errnum)
    : SystemError(system_message("Cannot read", path, " at offset " + std::to_string(offset),
                                 std::error_code(errnum, std::generic_category())),
                  errnum),
      offset_(offset) {}

void throw_system_error(std::string_view action, std::string_view path, int errnum) {
    throw SystemError(action, path, errnum);
}

}  // namespace carving
