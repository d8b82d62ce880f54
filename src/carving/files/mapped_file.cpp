/*
 * Maps a file read-only and shared, and owns that mapping: it is move-only and unmaps when
 * destroyed or overwritten by a move. map() throws MappingError where the size does not fit size_t
 * or mmap fails; try_map() turns that into no mapping.
 */
#include "carving/files/mapped_file.h"

#include <cerrno>
#include <limits>
#include <utility>

#include "carving/files/error.h"
#include "carving/files/system_calls.h"

namespace carving {

MappedFile MappedFile::map(const FileDescriptor& file, std::uint64_t size) {
    // mmap refuses a zero length, so an empty file maps to no address.
    if (size == 0) {
        return MappedFile(nullptr, 0);
    }
    // This can only trip where size_t is narrower than 64 bits.
    if (size > std::numeric_limits<std::size_t>::max()) {
        throw MappingError("Cannot map", file.path(), EFBIG);
    }
    const auto length = static_cast<std::size_t>(size);
    void* address = system_calls().mmap(nullptr, length, PROT_READ, MAP_SHARED, file.get(), 0);
    if (address == MAP_FAILED) {
        throw MappingError("Cannot map", file.path(), errno);
    }
    // The scan reads front to back once; read-ahead pays off.
    system_calls().madvise(address, length, MADV_SEQUENTIAL);
    return MappedFile(address, length);
}

std::optional<MappedFile> MappedFile::try_map(const FileDescriptor& file, std::uint64_t size) {
    // Here an empty file gives no mapping, rather than an empty one.
    if (size == 0) {
        return std::nullopt;
    }
    try {
        return map(file, size);
    } catch (const MappingError&) {
        return std::nullopt;
    }
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        // Releases its own mapping before it takes the other's.
        unmap();
        address_ = std::exchange(other.address_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    unmap();
}

void MappedFile::unmap() noexcept {
    if (address_ != nullptr) {
        system_calls().munmap(address_, size_);
        address_ = nullptr;
    }
}

}  // namespace carving
