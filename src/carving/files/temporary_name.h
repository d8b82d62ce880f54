#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "carving/files/file_descriptor.h"
#include "carving/files/removed_on_signal.h"

namespace carving {

// True when `reason`, the errno of an O_TMPFILE open, says that the file
// system makes no unnamed files.
bool lacks_unnamed_files(int reason) noexcept;

// Gives the unnamed (O_TMPFILE) file `fd` the name `name` in `folder`
// (AT_FDCWD: `name` is a path). Gives 0, or -1 with errno set.
int link_unnamed_file(int fd, int folder, const char* name);

// The name a file has while it is made beside its target in one folder, and
// must not take the target's name before it is whole. While held, the name is
// covered, so that a signal ending the process removes the file under it,
// and it is removed when this object goes unless renamed to the target.
class TemporaryName {
  public:
    // For a file to be named `target_name` in `folder`, which must stay open
    // while this lives; Errors name `path`, the file being made.
    TemporaryName(const FileDescriptor& folder, std::string_view target_name,
                  const std::string& path);
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName();

    // Each name tried is one no other file of this process uses (see take).
    // Takes a name for a new file, opened for writing: its descriptor, or -1
    // with errno set.
    int create_file();
    // Gives the unnamed file `fd` a name; false with errno set when none.
    bool link_file(int fd);
    // Renames the file to the target's name, which then is no longer held
    // here. 0, or -1 with errno set.
    int rename_to_target();

    bool held() const noexcept { return !name_.empty(); }

  private:
    // Each try is a name no other file of this process uses: the target's
    // name (shortened, to stay within the system's limit on names) after a
    // dot, the process and a serial number. `make` is called with one name
    // after another until it succeeds (returns 0) or fails (returns -1 with
    // errno set) for another reason than the name being taken (EEXIST).
    // False, with errno set to the last reason, when no name was taken.
    bool take(const std::function<int(const std::string& name)>& make);

    const FileDescriptor& folder_;
    std::string target_name_;
    RemovedOnSignal cover_;
    std::string name_;  // empty while no name is held
};

}  // namespace carving
