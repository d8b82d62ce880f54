/*
 * Tests that StandardOutput keeps appended text, characters, numbers and text longer than its
 * buffer in order, and that a write refused by a full device throws SystemError with ENOSPC and
 * its message. After that failure, the refused bytes are dropped.
 */
#include "standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "captured_output.h"
#include "carving/files/error.h"

namespace command_line {
namespace {

using test_support::printed;
using test_support::RedirectedStandardOutput;

TEST(StandardOutput, TextCharactersNumbersAndLongTextArriveInOrder) {
    // Ten bytes past kCapacity, so the last append cannot fit in the buffer whole.
    const std::string longer_than_the_buffer(StandardOutput::kCapacity + 10, 'x');
    EXPECT_EQ(printed([&] {
                  StandardOutput& out = StandardOutput::get();
                  out.append("a");
                  out.append(' ');
                  // The lowest 64-bit value, written this way because 9223372036854775808 does not
                  // fit in a signed literal.
                  out.append_number(-9223372036854775807 - 1);
                  print_line("");
                  out.append(longer_than_the_buffer);
              }),
              "a -9223372036854775808\n" + longer_than_the_buffer);
}

// A full disk ends the command with the system's reason and its code.
TEST(StandardOutput, AFullDeviceIsASystemErrorWithItsCode) {
    // /dev/full opens fine, but every write to it fails with ENOSPC.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    std::optional<carving::SystemError> failure;
    {
        const RedirectedStandardOutput redirected(full);
        StandardOutput::get().append("lost");
        try {
            // append only buffered the four bytes, so the write and its failure come at flush.
            StandardOutput::get().flush();
        } catch (const carving::SystemError& e) {
            failure.emplace(e);
        }
    }
    ::close(full);
    // ASSERT stops the test here, so failure-> below never reads an empty optional.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), std::error_code(ENOSPC, std::generic_category()));
    EXPECT_STREQ(failure->what(), "Cannot write to standard output: No space left on device");
    // What was refused is gone, so the next flush writes only what follows.
    EXPECT_EQ(printed([] { StandardOutput::get().append("next"); }), "next");
}

}  // namespace
}  // namespace command_line
