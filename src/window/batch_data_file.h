#pragma once

#include <optional>
#include <string>

#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"

// The data file All cuts from, kept open from one piece to the next. Each
// piece cuts the current data file, so that a Find meanwhile that picks
// another file changes it for the pieces after; but where the same path has
// come to name another file (renamed over, replaced underneath), the pieces
// would come from two files under one name, and the batch ends instead.
class BatchDataFile {
  public:
    // The data file at `path` for the next piece: the one open already while
    // the path still names it, else opened afresh. Throws Error naming the
    // path when the path of the last piece now names another file than that
    // piece's, or when the file cannot be opened.
    const carving::FileDescriptor& current(const std::string& path) {
        const bool same_path = open_ && open_->path() == path;
        if (same_path && carving::FileIdentity::at(path) == open_->identity()) {
            return *open_;
        }
        carving::FileDescriptor file = carving::open_data_file(path);
        if (same_path && file.identity() != open_->identity()) {
            throw carving::Error("The data file '" + path +
                                 "' is another file than the one All was cutting from: it was "
                                 "replaced while All ran");
        }
        open_ = std::move(file);
        return *open_;
    }

  private:
    std::optional<carving::FileDescriptor> open_;
};
