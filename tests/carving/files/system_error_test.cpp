#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "scratch_directory.h"
#include "system_words.h"

namespace carving {
namespace {

using test_files::ScratchDirectory;

// The message names the file and gives the system's own words for the
// reason; the code is the portable one, whatever the system.
TEST(FileDescriptor, ErrorsKeepTheSystemsCode) {
    ScratchDirectory scratch;
    const std::string missing = scratch.path("missing.bin");
    try {
        FileDescriptor::open_for_reading(missing, AcceptedFiles::regular_files);
        ADD_FAILURE() << "a missing file opened";
    } catch (const SystemError& failure) {
        EXPECT_EQ(failure.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(std::string(failure.what()),
                  "Cannot open '" + missing + "': " + test_files::missing_file_reason());
    }
}

}  // namespace
}  // namespace carving
