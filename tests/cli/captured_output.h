#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "standard_output.h"

namespace command_line::test_support {

// Sends standard output to `fd` for the span of the object; gtest's own
// output waits until it ends, so assertions go after it.
class RedirectedStandardOutput {
  public:
    explicit RedirectedStandardOutput(int fd) : saved_(::dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        ::dup2(fd, STDOUT_FILENO);
    }
    RedirectedStandardOutput(const RedirectedStandardOutput&) = delete;
    RedirectedStandardOutput& operator=(const RedirectedStandardOutput&) = delete;
    ~RedirectedStandardOutput() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }

  private:
    int saved_;
};

// What action() appends to StandardOutput, flushed into a file and read back.
template <typename Action>
std::string printed(Action&& action) {
    char name[] = "/tmp/nareznik-output-XXXXXX";
    const int file = ::mkstemp(name);
    if (file < 0) {
        std::abort();
    }
    ::unlink(name);
    {
        const RedirectedStandardOutput redirected(file);
        action();
        StandardOutput::get().flush();
    }
    std::string text;
    char block[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(file, block, sizeof block, at);
        if (n <= 0) {
            break;
        }
        text.append(block, static_cast<std::size_t>(n));
        at += n;
    }
    ::close(file);
    return text;
}

}  // namespace command_line::test_support
