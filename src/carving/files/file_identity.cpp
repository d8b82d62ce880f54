/*
 * Turns a file status, or a path looked up with stat and its links followed, into the device and
 * inode pair that names one file.
 */
#include "carving/files/file_descriptor.h"
#include "carving/files/system_calls.h"

namespace carving {

FileIdentity FileIdentity::of(const FileStatus& info) noexcept {
    return {info.st_dev, info.st_ino};
}

std::optional<FileIdentity> FileIdentity::at(const std::string& path) {
    FileStatus info{};
    // Any stat failure reads as no identity.
    if (system_calls().stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return of(info);
}

}  // namespace carving
