#pragma once

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"

// A read-only mapping of a whole file, for the benches that set the search
// beside a scan of a mapping (the program itself reads, never maps). Move-only;
// unmaps in its destructor. The view from bytes() is valid only while this
// object lives, which is why it cannot be taken from a temporary.
class MappedFile {
  public:
    // Maps all `size` bytes of an open file; an empty file gives an empty
    // mapping. A mapping the system refuses throws a carving::SystemError
    // that reads "Cannot map '<path>': <the system's reason>".
    static MappedFile map(const carving::FileDescriptor& file, std::uint64_t size) {
        if (size == 0) {
            return MappedFile(nullptr, 0);
        }
        if (size > std::numeric_limits<std::size_t>::max()) {
            carving::throw_system_error("Cannot map", file.path(), EFBIG);
        }
        const auto length = static_cast<std::size_t>(size);
        void* address = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, file.get(), 0);
        if (address == MAP_FAILED) {
            carving::throw_system_error("Cannot map", file.path(), errno);
        }
        // The scans read front to back once; read-ahead pays off.
        ::madvise(address, length, MADV_SEQUENTIAL);
        return MappedFile(address, length);
    }

    MappedFile(MappedFile&& other) noexcept
        : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    MappedFile& operator=(MappedFile&& other) noexcept {
        if (this != &other) {
            unmap();
            address_ = std::exchange(other.address_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { unmap(); }

    std::span<const std::byte> bytes() const& noexcept {
        return {static_cast<const std::byte*>(address_), size_};
    }
    std::span<const std::byte> bytes() const&& = delete;

  private:
    MappedFile(void* address, std::size_t size) noexcept : address_(address), size_(size) {}
    void unmap() noexcept {
        if (address_ != nullptr) {
            ::munmap(address_, size_);
            address_ = nullptr;
        }
    }

    void* address_ = nullptr;
    std::size_t size_ = 0;
};
