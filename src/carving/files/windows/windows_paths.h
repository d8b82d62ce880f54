#pragma once

#include <string>
#include <string_view>

namespace carving {

// What a path names, as far as its spelling tells.
enum class PathKind {
    file,    // anything the file system resolves
    device,  // a reserved device name (CON, NUL, COM1, LPT1...) in any folder, with any extension
    disk,    // a disk or a volume: \\.\PhysicalDrive0, \\.\C:
};

PathKind path_kind(std::wstring_view path);

// Why no file or folder may be made under `path`, or nullptr when one may:
// a name ending in a dot or a space, which only the \\?\ form makes and
// then Explorer and most programs can neither open nor delete, or a ':'
// past the drive, which NTFS reads as a stream of another file. Devices
// have their own kind above.
const char* unholdable_name(std::wstring_view path);

// The path as the wide file calls take it: absolute, with backslashes, and
// with the \\?\ prefix that lifts the limit of 260 characters (a path that
// has it, spelled with either separator, is taken as it stands). Devices and
// disks keep their spelling; "" when the path is not valid UTF-8.
std::wstring system_path(std::string_view utf8);

// `name` inside the folder `folder`, itself given as system_path() made it.
std::wstring path_in_folder(const std::wstring& folder, std::string_view name);

}  // namespace carving
