#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

namespace test_files {

// A loop device over an image file, detached when the object goes. Only root
// can attach one; where that fails, reason() says why and path() is empty, so
// that a test can skip with GTEST_SKIP() << reason().
class LoopDevice {
  public:
    explicit LoopDevice(const std::string& image) {
#ifdef _WIN32
        static_cast<void>(image);
        reason_ = "Windows has no loop devices (its disks are tested through the seam)";
#else
        if (::geteuid() != 0) {
            reason_ = "a loop device needs root";
            return;
        }
        const std::string command = "losetup --find --show '" + image + "' 2>/dev/null";
        FILE* output = ::popen(command.c_str(), "r");
        if (output == nullptr) {
            reason_ = "cannot run losetup";
            return;
        }
        char line[256] = {};
        const bool read = std::fgets(line, sizeof line, output) != nullptr;
        const int status = ::pclose(output);
        path_ = read && status == 0 ? std::string(line) : std::string();
        while (!path_.empty() && (path_.back() == '\n' || path_.back() == '\r')) {
            path_.pop_back();
        }
        if (path_.empty()) {
            reason_ = "losetup could not attach a loop device (none free, or not permitted here)";
        }
#endif
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    ~LoopDevice() {
        if (!path_.empty()) {
            const std::string command = "losetup -d '" + path_ + "'";
            if (std::system(command.c_str()) != 0) {
                ADD_FAILURE() << "cannot detach " << path_;
            }
        }
    }

    const std::string& path() const noexcept { return path_; }
    const std::string& reason() const noexcept { return reason_; }

  private:
    std::string path_;
    std::string reason_;
};

}  // namespace test_files
