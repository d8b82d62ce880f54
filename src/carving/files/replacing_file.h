#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "carving/files/pending_file.h"

namespace carving {

// The file a ReplacingFile for `path` writes: `path` with every symbolic link
// at its last component followed, so that saving through a link replaces
// what it points at and keeps the link; a dangling link gives the path it
// points at, where the new file is made. A chain of links that cannot be
// followed throws Error: "Cannot save '<path>': <the reason>".
std::string saved_path(const std::string& path);

// A new file that takes the place of `path` only on commit(): until then the
// file at `path` stays as it was, and without commit() the new one vanishes,
// even when the program is killed, so `path` always holds either the whole
// old file or the whole new one.
//
// The new file is a PendingFile in the folder of the target: unnamed
// (O_TMPFILE) until complete, or where the file system cannot make unnamed
// files a named one beside the target, removed again unless committed, and
// removed too when SIGINT, SIGTERM, SIGHUP or SIGPIPE ends the process (see
// RemovedOnSignal); only SIGKILL can leave that one behind.
//
// A symbolic link at `path` is followed: its target is replaced and the link
// stays. An existing target keeps its permission bits, and its owner and group
// where this process may give them (root may; an owner may give a group of
// its own). Errors name `path`.
class ReplacingFile {
  public:
    // Refuses, before anything is written, a target that is no regular file
    // and, when must_not_replace is not empty, a target that is the file it
    // names (the data file a list was found in), however either is spelled.
    ReplacingFile(const std::string& path, const std::string& must_not_replace);
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile();

    // Appends the bytes. The disk starts on what was written every few
    // megabytes, so that commit() waits for the last few only.
    void write(std::span<const std::byte> bytes);

    // Flushes the new file to disk, puts it in place of the target and
    // flushes the folder, so that the new name survives a crash too.
    void commit();

  private:
    // Throws where `replaced`, the target's lstat, may not be replaced.
    void refuse_to_replace(const FileStatus& replaced) const;

    std::string path_;
    std::string must_not_replace_;
    std::optional<PendingFile> file_;  // the new file
    std::uint64_t written_ = 0;
    std::uint64_t flushing_from_ = 0;  // where the bytes not yet handed to the disk begin
};

}  // namespace carving
