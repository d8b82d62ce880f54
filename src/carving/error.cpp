#include "carving/error.h"

#include <cstring>

namespace carving {

void throw_system_error(std::string_view action, std::string_view path, int errnum) {
    std::string message;
    message.append(action).append(" '").append(path).append("': ").append(std::strerror(errnum));
    throw Error(message);
}

}  // namespace carving
