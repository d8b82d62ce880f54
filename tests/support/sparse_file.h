#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_files {

// A stretch of data in a sparse file; everything else is a hole.
struct DataAt {
    std::uint64_t offset;
    std::string bytes;
};

// Writes a file of `size` bytes that holds only `data`, so that the rest is
// holes where the file system keeps them.
inline void write_sparse_file(const std::string& path, std::uint64_t size,
                              const std::vector<DataAt>& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    for (const DataAt& stretch : data) {
        ASSERT_EQ(::pwrite(fd, stretch.bytes.data(), stretch.bytes.size(),
                           static_cast<off_t>(stretch.offset)),
                  static_cast<ssize_t>(stretch.bytes.size()));
    }
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ASSERT_EQ(::close(fd), 0);
}

// The same file's bytes, holes as zeros, for a test to hold a search to.
inline std::string sparse_image(std::uint64_t size, const std::vector<DataAt>& data) {
    std::string image(size, '\0');
    for (const DataAt& stretch : data) {
        image.replace(stretch.offset, stretch.bytes.size(), stretch.bytes);
    }
    return image;
}

// The bytes the file system has allocated for a file.
inline std::uint64_t allocated_bytes(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

}  // namespace test_files
