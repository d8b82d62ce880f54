#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace carving {

// A failure that ends a command. The message is meant for a person: what
// failed, on which file, and the system's reason where there is one.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws an Error that reads "<action> '<path>': <strerror(errnum)>",
// e.g. "Cannot open 'a.bin': No such file or directory".
[[noreturn]] void throw_system_error(std::string_view action, std::string_view path, int errnum);

}  // namespace carving
