#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "carving/files/file_descriptor.h"

namespace carving {

// A read-only mapping of a whole file. Move-only; unmaps in its destructor.
// The view from bytes() is valid only while this object lives, which is why
// it cannot be taken from a temporary.
class MappedFile {
  public:
    // Maps all `size` bytes of an open file (a block device too). An empty
    // file gives an empty mapping; a mapping the system refuses throws a
    // MappingError that reads "Cannot map '<path>': <the system's reason>".
    static MappedFile map(const FileDescriptor& file, std::uint64_t size);
    // The same, but nothing instead of an empty mapping or the Error, for a
    // caller to whom a file that cannot be mapped is no failure.
    static std::optional<MappedFile> try_map(const FileDescriptor& file, std::uint64_t size);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const std::byte> bytes() const& noexcept {
        return {static_cast<const std::byte*>(address_), size_};
    }
    std::span<const std::byte> bytes() const&& = delete;

  private:
    MappedFile(void* address, std::size_t size) noexcept : address_(address), size_(size) {}
    void unmap() noexcept;

    void* address_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace carving
