#pragma once

#include <string>
#include <string_view>

namespace carving {

// Covers one file name in a folder, so that the file under it is removed
// should SIGINT, SIGTERM, SIGHUP or SIGPIPE end the process while it is
// covered: a file made under a temporary name, to be renamed into place
// once it is whole or removed again.
//
// The handlers are installed with the first cover, for each of those signals
// that is not ignored. On the signal they remove every covered name (unlink,
// nothing else: all that a handler may safely do), then pass the signal on
// to whatever handled it before; where that was the default action, the
// process ends with the signal as it would have without them. A kill by
// SIGKILL runs no handler and can leave a covered file behind.
//
// Cover a name before the file is made under it, so that no moment is left
// uncovered, and leave it (cover nothing) once the name is no longer the
// temporary file's: renamed into place or removed. Each cover holds one of
// kMostCovered places; the folder descriptor must stay open while it covers.
class RemovedOnSignal {
  public:
    static constexpr int kMostCovered = 64;

    // Takes a place for names in `folder`, covering none yet. Throws Error
    // naming `path`, the file being made, when every place is taken.
    RemovedOnSignal(int folder, const std::string& path);
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
    ~RemovedOnSignal();

    // Covers `name` (at most 255 bytes, the system's limit on names) in
    // place of what was covered before.
    void cover(std::string_view name) noexcept;
    void leave() noexcept;

  private:
    int place_;
};

}  // namespace carving
