#pragma once

#include <string>

namespace carving {

// A path's last component and the folder that holds it, as the platform
// spells paths; text only, the file system is not asked. The folder of a
// bare name is ".", and a path that ends in a separator has no name.
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);
// Whether two paths name one place: the same name in the same folder, however
// the folder is spelled (through "..", a link, another name of a drive). The
// file itself need not exist. Windows' names differ only in the case of
// their ASCII letters when they name one file.
bool same_place(const std::string& a, const std::string& b);
// `path` as seen from `folder`: itself when absolute, else joined to it.
std::string resolved_from(const std::string& folder, const std::string& path);

}  // namespace carving
