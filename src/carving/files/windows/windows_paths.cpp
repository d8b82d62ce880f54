#include "carving/files/windows/windows_paths.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cwctype>

#include "carving/files/windows/windows_text.h"

namespace carving {
namespace {

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool starts_with(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::wstring upper(std::wstring_view text) {
    std::wstring result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return result;
}

// The last component up to its first dot, without the spaces before that
// dot: "nul.txt", "Com1 .wav" and "CON" all name devices to Windows.
std::wstring device_stem(std::wstring_view path) {
    // A ':' counts as a separator here too, so "c:nul" gives "nul". With neither found, the whole
    // path is the name; rend() - last is the index just past the match.
    const auto last = std::find_if(path.rbegin(), path.rend(),
                                   [](wchar_t c) { return is_separator(c) || c == L':'; });
    std::wstring_view name = path.substr(static_cast<std::size_t>(path.rend() - last));
    // "c:\dir\Com1 .wav" gives "Com1 .wav", then "Com1 " here, then "COM1" once the spaces go.
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ') {
        name.remove_suffix(1);
    }
    return upper(name);
}

bool is_device_stem(const std::wstring& stem) {
    static constexpr std::array<std::wstring_view, 6> kNames = {L"CON", L"PRN",    L"AUX",
                                                                L"NUL", L"CONIN$", L"CONOUT$"};
    if (std::find(kNames.begin(), kNames.end(), stem) != kNames.end()) {
        return true;
    }
    // COM0 to COM9 and LPT0 to LPT9, and the superscript digits Windows also takes.
    return stem.size() == 4 && (starts_with(stem, L"COM") || starts_with(stem, L"LPT")) &&
           ((stem[3] >= L'0' && stem[3] <= L'9') || stem[3] == L'\u00B9' || stem[3] == L'\u00B2' ||
            stem[3] == L'\u00B3');
}

bool is_disk(std::wstring_view path) {
    if (!starts_with(path, L"\\\\.\\") && !starts_with(path, L"//./")) {
        return false;
    }
    // Compared in upper case past the four-character prefix.
    const std::wstring name = upper(path.substr(4));
    const bool volume = name.size() == 2 && name[1] == L':' && name[0] >= L'A' && name[0] <= L'Z';
    // PHYSICALDRIVE has 13 letters, so at least one character must follow and all of them must be
    // digits: "PhysicalDrive0" passes, "PhysicalDrive" does not.
    return volume || (starts_with(name, L"PHYSICALDRIVE") && name.size() > 13 &&
                      std::all_of(name.begin() + 13, name.end(), iswdigit));
}

// \\?\ or //?/, and the same with the separators mixed.
bool has_long_prefix(std::wstring_view path) {
    return path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) && path[2] == L'?' &&
           is_separator(path[3]);
}

// The path past where it starts: the long prefix, its UNC part, a drive.
std::wstring_view past_root(std::wstring_view path) {
    if (has_long_prefix(path)) {
        path.remove_prefix(4);
        // "\\?\UNC\srv\share\x" leaves "srv\share\x"; the marker matches in any case.
        if (path.size() >= 4 && upper(path.substr(0, 3)) == L"UNC" && is_separator(path[3])) {
            path.remove_prefix(4);
        }
    }
    // Any character before a second-position ':' is taken as a drive letter.
    if (path.size() >= 2 && path[1] == L':') {
        path.remove_prefix(2);
    }
    return path;
}

}  // namespace

const char* unholdable_name(std::wstring_view path) {
    // Only components past the root are checked, so a drive's own colon is never taken for a
    // stream.
    std::wstring_view rest = past_root(path);
    while (!rest.empty()) {
        const auto end = std::find_if(rest.begin(), rest.end(), is_separator);
        const std::wstring_view name = rest.substr(0, static_cast<std::size_t>(end - rest.begin()));
        // Drops the name and the one separator after it; min keeps a last name with no separator
        // after it in range. Empty names from doubled or leading separators pass.
        rest.remove_prefix(std::min(rest.size(), name.size() + 1));
        if (name.find(L':') != std::wstring_view::npos) {
            return "Windows takes a name holding ':' for a stream inside another file";
        }
        // "a." and "b " are refused, while "." and ".." go through.
        if (!name.empty() && name != L"." && name != L".." &&
            (name.back() == L'.' || name.back() == L' ')) {
            return "Windows cannot hold a name ending in a dot or a space";
        }
    }
    return nullptr;
}

PathKind path_kind(std::wstring_view path) {
    if (is_disk(path)) {
        return PathKind::disk;
    }
    if (starts_with(path, L"\\\\.\\") || is_device_stem(device_stem(path))) {
        return PathKind::device;
    }
    return PathKind::file;
}

std::wstring system_path(std::string_view utf8) {
    std::wstring wide = to_utf16(utf8);
    if (has_long_prefix(wide)) {
        // Past the prefix the path goes to the file system as it stands,
        // where only the backslash separates.
        std::replace(wide.begin(), wide.end(), L'/', L'\\');
        return wide;
    }
    // Empty here means empty input or invalid UTF-8. Devices and disks go back unchanged.
    if (wide.empty() || path_kind(wide) != PathKind::file) {
        return wide;
    }
    // Asked with no buffer, the call returns the size needed including the null; filled, it
    // returns the characters without it. A result of 0, or one not below length, falls back to the
    // converted path.
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) {
        return wide;
    }
    full.resize(written);
    // "\\srv\share\a" becomes "\\?\UNC\srv\share\a"; "C:\work\a.bin" becomes "\\?\C:\work\a.bin".
    if (starts_with(full, L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);  // a share: \\server\share\...
    }
    return L"\\\\?\\" + full;
}

std::wstring path_in_folder(const std::wstring& folder, std::string_view name) {
    const std::wstring wide = to_utf16(name);
    // A name that is empty, invalid UTF-8 or "." gives the folder itself.
    if (wide.empty() || wide == L".") {
        return folder;
    }
    // A folder such as "\\?\C:\" already ends in a separator, so none is added.
    if (!folder.empty() && is_separator(folder.back())) {
        return folder + wide;
    }
    return folder + L"\\" + wide;
}

}  // namespace carving
