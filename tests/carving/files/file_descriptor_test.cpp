#include "carving/files/file_descriptor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "carving/files/error.h"
#include "core_files.h"
#include "list_file_test_support.h"
#include "loop_device.h"
#include "special_files.h"
#include "test_files.h"
#include "windows_skips.h"

namespace carving {
namespace {

using test_support::error_message_of;
using test_support::make_special_file;
using test_support::ScratchDirectory;

TEST(FileDescriptor, AListFileMustBeARegularFile) {
    ScratchDirectory scratch;
    const std::string fifo = scratch.path("list.fifo");
    SKIP_ON_WINDOWS("FIFOs");
    ASSERT_TRUE(make_special_file(test_support::SpecialFile::fifo, fifo));
    // A FIFO without a writer: an open that waited for one would hang here.
    EXPECT_EQ(error_message_of(
                  [&] { FileDescriptor::open_for_reading(fifo, AcceptedFiles::regular_files); }),
              "Cannot open '" + fifo + "': it is a FIFO, not a regular file");
}

// A block device is what people carve from most: its size is the device's
// (fstat says 0), it reads whole, and a list may not be one.
TEST(FileDescriptor, ABlockDeviceIsADataFileOfItsOwnSize) {
    ScratchDirectory scratch;
    std::string image(1 << 20, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>(i * 131 % 251);
    }
    test_files::write_file(scratch.path("image"), image);
    const test_files::LoopDevice device(scratch.path("image"));
    if (device.path().empty()) {
        GTEST_SKIP() << device.reason();
    }
    const FileDescriptor data = open_data_file(device.path());
    ASSERT_EQ(data.size(), image.size());
    EXPECT_EQ(test_support::read_all(data), image);
    EXPECT_EQ(error_message_of([&] {
                  FileDescriptor::open_for_reading(device.path(), AcceptedFiles::regular_files);
              }),
              "Cannot open '" + device.path() + "': it is a block device, not a regular file");
}

}  // namespace
}  // namespace carving
