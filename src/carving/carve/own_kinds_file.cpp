#include "carving/carve/own_kinds_file.h"

#include <algorithm>
#include <string_view>

#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"

namespace carving {
namespace {

// The whole file, or an Error where it is larger than a rules file may be.
std::string contents_of(const std::string& path) {
    const FileDescriptor file =
        FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
    std::string text;
    std::byte chunk[16384];
    // One byte past the most, to tell a file that is too large from one that
    // is just within it, also when it grows while it is read.
    while (text.size() <= kMostKindsFileBytes) {
        const std::size_t read = file.read_some(chunk);
        if (read == 0) {
            return text;
        }
        text.append(reinterpret_cast<const char*>(chunk), read);
    }
    throw Error("The rules file '" + path + "' holds more than " +
                std::to_string(kMostKindsFileBytes) + " bytes; a rules file is one kind a line");
}

std::string_view trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::vector<CarveKind> read_kinds_file(const std::string& path) {
    const std::string text = contents_of(path);
    std::vector<CarveKind> kinds;
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = trimmed(std::string_view(text).substr(at, end - at));
        at = end + 1;
        ++number;
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        try {
            kinds.push_back(parse_kind(line));
        } catch (const Error& failure) {
            throw Error("The rules file '" + path + "', line " + std::to_string(number) + ": " +
                        failure.what());
        }
    }
    if (kinds.empty()) {
        throw Error("The rules file '" + path + "' holds no kind");
    }
    return kinds;
}

}  // namespace carving
