#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "carving/files/file_descriptor.h"
#include "mapped_file.h"

// A data file made for a bench in a fresh temporary directory and mapped
// read-only, for the scans a bench sets beside the program's reads. Destruction unmaps it and
// removes the directory, so no bench data outlives the run.
class BenchDataFile {
  public:
    // Fills the file chunk by chunk: fill(chunk, offset) writes the bytes that
    // stand at `offset` onwards into `chunk`.
    using Fill = std::function<void(std::span<std::byte> chunk, std::uint64_t offset)>;

    BenchDataFile(std::uint64_t size, const Fill& fill);

    const std::string& path() const noexcept { return path_; }
    std::span<const std::byte> bytes() const noexcept { return mapping_->bytes(); }

  private:
    // Removed with all it holds when the file is destroyed.
    class TempDir {
      public:
        TempDir();
        TempDir(const TempDir&) = delete;
        TempDir& operator=(const TempDir&) = delete;
        ~TempDir();
        const std::filesystem::path& path() const noexcept { return path_; }

      private:
        std::filesystem::path path_;
    };

    TempDir dir_;
    std::string path_;
    carving::FileDescriptor file_;
    std::optional<MappedFile> mapping_;
};
