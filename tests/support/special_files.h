#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <string>

namespace carving::test_support {

// What a test places at a path that a file routine opens.
enum class SpecialFile {
    fifo,
    socket,
    directory,
    character_device,
    symlink_to_file,
    dangling_symlink
};

#ifdef _WIN32
// Places it at `path`; false when this system has no such file (Windows
// makes no FIFO, socket or device at a path of its own; a device is a name,
// tested apart) or will not let the test make it (wine makes no symbolic
// links). A symbolic link points at `target`.
inline bool make_special_file(SpecialFile kind, const std::filesystem::path& path,
                              const std::filesystem::path& target = {}) {
    std::error_code failure;
    switch (kind) {
        case SpecialFile::directory:
            return std::filesystem::create_directory(path);
        case SpecialFile::symlink_to_file:
        case SpecialFile::dangling_symlink:
            std::filesystem::create_symlink(target, path, failure);
            return !failure && std::filesystem::is_symlink(path);
        default:
            return false;
    }
}
#else
// Places it at `path`; false when this system will not let the test (only
// root makes devices). A symbolic link points at `target`.
inline bool make_special_file(SpecialFile kind, const std::filesystem::path& path,
                              const std::filesystem::path& target = {}) {
    switch (kind) {
        case SpecialFile::fifo:
            return ::mkfifo(path.c_str(), 0666) == 0;
        case SpecialFile::socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.string().size() >= sizeof address.sun_path) {
                return false;
            }
            std::strcpy(address.sun_path, path.c_str());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                                                 sizeof address) == 0;
            if (fd >= 0) {
                ::close(fd);
            }
            return bound;
        }
        case SpecialFile::directory:
            return std::filesystem::create_directory(path);
        case SpecialFile::character_device:  // the same device as /dev/null
            return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        case SpecialFile::symlink_to_file:
        case SpecialFile::dangling_symlink:
            std::filesystem::create_symlink(target, path);
            return true;
    }
    return false;
}
#endif

}  // namespace carving::test_support
