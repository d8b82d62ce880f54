#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test_files {

// A stretch of data in a sparse file; everything else is a hole.
struct DataAt {
    std::uint64_t offset;
    std::string bytes;
};

#ifdef _WIN32
// A path given in UTF-8, as the file routines take it.
inline std::filesystem::path utf8_path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// False, the file removed, where the file system cannot make it that large.
inline bool try_write_sparse_file(const std::string& path, std::uint64_t size,
                                  const std::vector<DataAt>& data) {
    const std::filesystem::path name = utf8_path(path);
    const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD returned = 0;
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    const auto move_to = [&](std::uint64_t offset) {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
    };
    for (const DataAt& stretch : data) {
        DWORD written = 0;
        EXPECT_TRUE(move_to(stretch.offset));
        EXPECT_TRUE(::WriteFile(file, stretch.bytes.data(),
                                static_cast<DWORD>(stretch.bytes.size()), &written, nullptr));
        EXPECT_EQ(written, stretch.bytes.size());
    }
    const bool sized = move_to(size) && ::SetEndOfFile(file);
    EXPECT_TRUE(::CloseHandle(file));
    if (!sized) {
        std::error_code ignored;
        std::filesystem::remove(name, ignored);
    }
    return sized;
}

#else
// False, the file removed, where the file system cannot make it that large.
inline bool try_write_sparse_file(const std::string& path, std::uint64_t size,
                                  const std::vector<DataAt>& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0) {
        return false;
    }
    for (const DataAt& stretch : data) {
        EXPECT_EQ(::pwrite(fd, stretch.bytes.data(), stretch.bytes.size(),
                           static_cast<off_t>(stretch.offset)),
                  static_cast<ssize_t>(stretch.bytes.size()));
    }
    const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    EXPECT_EQ(::close(fd), 0);
    if (!sized) {
        ::unlink(path.c_str());
    }
    return sized;
}

#endif

// Writes a file of `size` bytes that holds only `data`, so that the rest is
// holes where the file system keeps them (on NTFS once the file is marked
// sparse).
inline void write_sparse_file(const std::string& path, std::uint64_t size,
                              const std::vector<DataAt>& data) {
    ASSERT_TRUE(try_write_sparse_file(path, size, data)) << path << " of " << size << " bytes";
}

// The same file's bytes, holes as zeros, for a test to hold a search to.
inline std::string sparse_image(std::uint64_t size, const std::vector<DataAt>& data) {
    std::string image(size, '\0');
    for (const DataAt& stretch : data) {
        image.replace(stretch.offset, stretch.bytes.size(), stretch.bytes);
    }
    return image;
}

#ifdef _WIN32
// The bytes the file system has allocated for a file.
inline std::uint64_t allocated_bytes(const std::string& path) {
    DWORD high = 0;
    const DWORD low = ::GetCompressedFileSizeW(utf8_path(path).c_str(), &high);
    EXPECT_FALSE(low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) << path;
    return (std::uint64_t{high} << 32) | low;
}

#else
// The bytes the file system has allocated for a file.
inline std::uint64_t allocated_bytes(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

#endif

}  // namespace test_files
