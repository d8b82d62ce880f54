#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "carving/files/file_descriptor.h"
#include "carving/files/system_types.h"
#include "carving/files/temporary_name.h"

namespace carving {

// How a PendingFile is kept from its name where the file system makes no
// unnamed files. Under a temporary name beside it, renamed into place with
// the folder written through; or, where nothing is there yet and the system
// can (Windows), under its own name, marked to be deleted when closed until
// named: no second name and no rename, but the name reaches the disk in the
// disk's own time. For pieces, which are not flushed; lists, which are,
// take the temporary name.
enum class WithoutUnnamedFiles { temporary_name, deleted_on_close };

// A new file that takes its name only once it is whole, as pieces and list
// files are made: until name_it() it has no name (O_TMPFILE in the folder it
// is to be in), so that a file that fails or is interrupted leaves nothing
// under that name, and whatever was there stays as it was. Where the file
// system makes no unnamed files (and on Windows), it is written as
// WithoutUnnamedFiles says: under a temporary name, which is removed again
// unless named, also when a signal ends the program (see TemporaryName), or
// marked to be deleted when closed, which holds however the program ends.
class PendingFile {
  public:
    // Makes the file that is to be `name`, found from `base` as openat()
    // finds a path: AT_FDCWD, or an open folder that must outlive this
    // object. `path` is the file as the user knows it, for messages: a
    // failure reads "Cannot create '<path>': <the reason>".
    PendingFile(int base, std::string name, std::string path,
                WithoutUnnamedFiles without = WithoutUnnamedFiles::temporary_name);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    const FileDescriptor& file() const noexcept { return file_; }

    // Gives the new file the permission bits of `replaced`, the status of
    // the file it is to replace, and its owner and group where this process
    // may give them (root may; an owner may give a group of its own).
    void keep_mode_of(const FileStatus& replaced) const;

    // Closes the file and gives it its name. A file there already that is
    // no regular file (a symbolic link, FIFO, device, folder) is refused with
    // an Error, "<action> '<path>': it is a FIFO, not a regular file"; a
    // regular one is shown to `check_replaced` (its lstat), which throws to
    // keep it, and is then replaced in one step, its mode kept as
    // keep_mode_of() keeps it. A step that fails reads "<action> '<path>':
    // <the reason>", and leaves the name as it was.
    void name_it(std::string_view action,
                 const std::function<void(const FileStatus&)>& check_replaced);

    // Flushes the folder, once the file is named, so that the name survives
    // a crash too.
    void sync_folder();

  private:
    const FileDescriptor& folder();
    TemporaryName& temporary();
    void make_named_temporary();
    bool make_deleted_on_close();
    void prepare_to_replace(std::string_view action,
                            const std::function<void(const FileStatus&)>& check_replaced) const;

    int base_;
    std::string name_;  // from base_
    std::string path_;
    FileDescriptor file_;
    FileDescriptor folder_;  // the folder of name_, opened only where needed
    // The file's name in folder_, while it has one; made with folder_.
    std::optional<TemporaryName> temporary_;
    // Made under name_, to be deleted when closed unless name_it() keeps it.
    bool deleted_on_close_ = false;
};

}  // namespace carving
