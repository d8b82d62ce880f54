#pragma once

#include <gtest/gtest.h>

// Skips the running test on Windows, which has nothing of what it is about;
// `what` completes "Windows has no ...". Where its body cannot even be built
// there, the body stands in #ifndef _WIN32 after this line.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(what) GTEST_SKIP() << "Windows has no " << what
#else
#define SKIP_ON_WINDOWS(what) static_cast<void>(0)
#endif
