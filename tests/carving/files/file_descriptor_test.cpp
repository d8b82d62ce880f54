#include "carving/files/file_descriptor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "carving/files/error.h"
#include "carving/files/mapped_file.h"
#include "list_file_test_support.h"
#include "loop_device.h"
#include "special_files.h"
#include "system_words.h"
#include "test_files.h"
#include "windows_skips.h"

namespace carving {
namespace {

using test_support::error_message_of;
using test_support::make_special_file;
using test_support::ScratchDirectory;

TEST(FileDescriptor, AFailedMappingSaysWhy) {
    ScratchDirectory scratch;
    const std::string path = scratch.path("data.bin");
    test_files::write_file(path, "RIFF....WAVE");
    // Read-only mappings of a descriptor open only for writing are refused.
    const FileDescriptor written = FileDescriptor::open_for_overwriting(path);
    EXPECT_EQ(error_message_of([&] { MappedFile::map(written, 12); }),
              "Cannot map '" + path + "': " + test_files::access_denied_reason());
    EXPECT_FALSE(MappedFile::try_map(written, 12));
    const MappedFile empty = MappedFile::map(written, 0);
    EXPECT_TRUE(empty.bytes().empty());
}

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
// (fstat says 0), it maps, and a list may not be one.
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
    const FileDescriptor data = FileDescriptor::open_for_reading(
        device.path(), AcceptedFiles::regular_files_and_block_devices);
    ASSERT_EQ(data.size(), image.size());
    const MappedFile mapping = MappedFile::map(data, data.size());
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(mapping.bytes().data()),
                               mapping.bytes().size()),
              image);
    EXPECT_EQ(error_message_of([&] {
                  FileDescriptor::open_for_reading(device.path(), AcceptedFiles::regular_files);
              }),
              "Cannot open '" + device.path() + "': it is a block device, not a regular file");
}

}  // namespace
}  // namespace carving
