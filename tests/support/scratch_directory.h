#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace test_files {

// A new empty directory under the system's temporary directory, removed with
// everything in it when the object goes. Every test program makes its files
// in one of these, so that no run sees another's leftovers.
class ScratchDirectory {
  public:
    // Under `parent`, for a test that needs a file system of its own kind; a
    // random name that nothing holds yet (mkdtemp, which Windows lacks).
    explicit ScratchDirectory(
        const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            root_ = parent / ("nareznik_test_" + std::to_string(random() % 1000000000));
            std::error_code failure;
            if (std::filesystem::create_directory(root_, failure)) {
                return;
            }
        }
        ADD_FAILURE() << "cannot make a scratch directory in " << parent;
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& root() const noexcept { return root_; }
    std::string path(std::string_view name) const { return (root_ / name).string(); }

    // The names directly inside, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(root_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

  private:
    std::filesystem::path root_;
};

}  // namespace test_files
