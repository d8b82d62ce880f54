#include "carving/files/replacing_file.h"

#include <cerrno>
#include <string_view>

#include "carving/files/error.h"
#include "carving/files/file_size_signal.h"
#include "carving/files/path_names.h"
#include "carving/files/system_calls.h"

namespace carving {
namespace {

constexpr std::string_view kSave = "Cannot save";
// What the system allows before it gives up on a chain of links.
constexpr int kMaxLinks = 40;

}  // namespace

std::string saved_path(const std::string& path) {
    std::string current = path;
    for (int links = 0;; ++links) {
        FileStatus info{};
        if (system_calls().lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        if (links == kMaxLinks) {
            throw_system_error(kSave, path, ELOOP);
        }
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        const ssize_t length =
            system_calls().readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            throw_system_error(kSave, path, errno);
        }
        target.resize(static_cast<std::size_t>(length));
        current = resolved_from(folder_of(current), target);
    }
}

ReplacingFile::ReplacingFile(const std::string& path, const std::string& must_not_replace)
    : path_(path), must_not_replace_(must_not_replace) {
    const std::string target = saved_path(path);
    const std::string name = name_of(target);
    if (name.empty() || name == "." || name == "..") {
        throw_system_error(kSave, path_, EISDIR);
    }
    FileStatus replaced{};
    const bool replaces = system_calls().lstat(target.c_str(), &replaced) == 0;
    if (replaces) {
        refuse_to_replace(replaced);
    }
    ignore_file_size_signal();
    file_.emplace(AT_FDCWD, target, path_);
    if (replaces) {
        // Now, not at commit() only, so that the new file is no more open
        // to others than the old one while it is written.
        file_->keep_mode_of(replaced);
    }
}

ReplacingFile::~ReplacingFile() = default;

void ReplacingFile::refuse_to_replace(const FileStatus& replaced) const {
    if (!S_ISREG(replaced.st_mode)) {
        refuse_file_type(kSave, path_, replaced.st_mode, "a regular file");
    }
    if (!must_not_replace_.empty() &&
        FileIdentity::at(must_not_replace_) == FileIdentity::of(replaced)) {
        throw Error(std::string(kSave) + " '" + path_ + "': it is the data file '" +
                    must_not_replace_ + "'");
    }
}

void ReplacingFile::write(std::span<const std::byte> bytes) {
    // Writing back as the file grows keeps the disk busy while the rest is
    // made, instead of leaving it all to the final fsync; the fsync still
    // decides, so a failure here changes nothing and is not reported.
    constexpr std::uint64_t kWriteBackStep = std::uint64_t{8} << 20;
    const FileDescriptor& file = file_->file();
    file.write_all(bytes);
    written_ += bytes.size();
    if (written_ - flushing_from_ >= kWriteBackStep) {
        system_calls().start_write_back(file.get(), static_cast<off_t>(flushing_from_),
                                        static_cast<off_t>(written_ - flushing_from_));
        flushing_from_ = written_;
    }
}

void ReplacingFile::commit() {
    file_->file().sync();
    // What stands at the target now is what is replaced: it is checked again.
    file_->name_it(kSave, [this](const FileStatus& replaced) { refuse_to_replace(replaced); });
    file_->sync_folder();
}

}  // namespace carving
