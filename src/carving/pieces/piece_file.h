#pragma once

#include <functional>
#include <optional>
#include <string>

#include "carving/files/file_descriptor.h"
#include "carving/files/system_types.h"
#include "carving/files/temporary_name.h"

namespace carving {

// A piece file while it is written: it has no name (O_TMPFILE in the
// piece's folder) until name_it() gives it the piece path, so that a piece
// that fails or is interrupted leaves nothing under that name, and whatever
// was there stays as it was. Where the file system makes no unnamed files,
// it is written under a temporary name beside the piece path instead, which
// is removed again unless named, also when a signal ends the program.
class PieceFile {
  public:
    // Makes the file; Errors name `path`.
    explicit PieceFile(std::string path);
    PieceFile(const PieceFile&) = delete;
    PieceFile& operator=(const PieceFile&) = delete;
    ~PieceFile();

    const FileDescriptor& file() const noexcept { return file_; }

    // Puts the whole piece at its path and closes it. A file there already
    // that is no regular file (a symbolic link, FIFO, device, folder) is
    // refused with an Error; a regular one is shown to `check_replaced`
    // (its lstat), which throws to keep it, and is then replaced, its
    // permission bits kept.
    void name_it(const std::function<void(const FileStatus&)>& check_replaced);

  private:
    void open_folder();
    void make_named_temporary();
    void keep_mode_of_replaced(const std::function<void(const FileStatus&)>& check_replaced);

    std::string path_;
    std::string folder_path_;
    std::string name_;
    FileDescriptor file_;
    FileDescriptor folder_;  // opened only for a temporary name
    // The file's name in folder_, while it has one; made with folder_.
    std::optional<TemporaryName> temporary_;
};

}  // namespace carving
