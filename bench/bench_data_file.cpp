/*
 * Makes a bench's data file in a fresh temporary directory, written from the caller's fill in 1
 * MiB chunks, then reopened for reading and mapped whole; destruction removes the directory and
 * all it holds.
 */
#include "bench_data_file.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "core_files.h"

BenchDataFile::TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nareznik_bench_XXXXXX").string();
    // mkdtemp writes the made name over the XXXXXX in place.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("Cannot make a temporary directory for the bench data");
    }
    path_ = pattern;
}

BenchDataFile::TempDir::~TempDir() {
    // Errors are dropped so the destructor cannot throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// dir_ is declared before path_, so the directory exists when path_ is built.
BenchDataFile::BenchDataFile(std::uint64_t size, const Fill& fill)
    : path_((dir_.path() / "data.bin").string()) {
    auto out = carving::test_support::created_file(path_);
    std::vector<std::byte> chunk(std::size_t{1} << 20);
    for (std::uint64_t offset = 0; offset < size; offset += chunk.size()) {
        // The last chunk is trimmed: a size of 2.5 MiB gives chunks of 1, 1 and 0.5 MiB.
        const auto part = std::span(chunk).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - offset)));
        fill(part, offset);
        out.write_all(part);
    }
    out.close();

    file_ = carving::FileDescriptor::open_for_reading(path_, carving::AcceptedFiles::regular_files);
    mapping_.emplace(MappedFile::map(file_, size));
}
