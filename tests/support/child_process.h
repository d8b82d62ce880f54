#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "carving/files/error.h"

namespace carving::test_support {

struct ChildOutcome {
    std::string message;  // the Error's, or "no error"
    int status = 0;       // as waitpid gives it
};

// Runs action() in a child process, for what must not touch the test
// program itself: a file size limit, a signal's disposition, a kill.
template <typename Action>
ChildOutcome run_in_child(Action&& action) {
    int report[2];
    if (::pipe(report) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        std::string message = "no error";
        try {
            action();
        } catch (const Error& failure) {
            message = failure.what();
        }
        const bool sent = ::write(report[1], message.data(), message.size()) ==
                          static_cast<ssize_t>(message.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(report[1]);
    ChildOutcome outcome;
    char chunk[256];
    for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;) {
        outcome.message.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    if (child < 0 || ::waitpid(child, &outcome.status, 0) != child) {
        ADD_FAILURE() << "the child did not run";
    }
    return outcome;
}

}  // namespace carving::test_support
