/*
 * Checks that retry_while_interrupted repeats a call only while it fails with EINTR, and returns
 * the first other result with errno left as that call set it.
 */
#include "carving/files/interrupted_calls.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace carving {
namespace {

TEST(RetryWhileInterrupted, CallsAgainOnlyWhileInterrupted) {
    int calls = 0;
    const auto interrupted_twice = [&] {
        ++calls;
        errno = calls < 3 ? EINTR : 0;
        return calls < 3 ? -1 : 7;
    };
    EXPECT_EQ(retry_while_interrupted(interrupted_twice), 7);
    EXPECT_EQ(calls, 3);

    calls = 0;
    const auto failing = [&] {
        ++calls;
        errno = EIO;
        return -1L;
    };
    EXPECT_EQ(retry_while_interrupted(failing), -1L);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace carving
