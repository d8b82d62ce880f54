#pragma once

#include <optional>
#include <string>

#include "carving/error.h"
#include "carving/file_descriptor.h"

// The data file All cut its last piece from. All opens the current data file
// afresh for each piece, so that a Find meanwhile that picks another file
// changes it for the pieces after; but where the same path has come to name
// another file (renamed over, replaced underneath), the pieces would come
// from two files under one name, and the batch ends instead.
class BatchDataFile {
  public:
    // Throws Error naming the path when `file` was opened from the path of
    // the last piece and is another file than that piece's.
    void check(const carving::FileDescriptor& file) {
        const carving::FileIdentity identity = file.identity();
        if (last_ && last_->path == file.path() && last_->identity != identity) {
            throw carving::Error("The data file '" + file.path() +
                                 "' is another file than the one All was cutting from: it was "
                                 "replaced while All ran");
        }
        last_ = Last{file.path(), identity};
    }

  private:
    struct Last {
        std::string path;
        carving::FileIdentity identity;
    };
    std::optional<Last> last_;
};
