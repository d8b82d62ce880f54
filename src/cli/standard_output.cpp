#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "carving/error.h"

namespace command_line {

void print_line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void print_lines(const carving::PositionList& list) {
    for (std::size_t i = 0; i < list.count(); ++i) {
        print_line(list.line(i));
    }
}

void flush_standard_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw carving::Error(std::string("Cannot write to standard output: ") +
                             std::strerror(errno));
    }
}

}  // namespace command_line
