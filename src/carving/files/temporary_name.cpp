#include "carving/files/temporary_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "carving/files/system_calls.h"

namespace carving {
namespace {

// Far more than a folder holds of this process's own leftovers; a name taken
// that often means something else is wrong.
constexpr int kMostTries = 100;
constexpr std::size_t kLongestTargetPart = 200;

// The first `most` bytes of `name`, less the start of a UTF-8 character the
// cut would split: a broken character is no name on Windows, and on Linux
// a name no program shows as text.
std::string_view cut_on_character(std::string_view name, std::size_t most) {
    if (name.size() <= most) {
        return name;
    }
    std::size_t end = most;
    const auto continues = [&](std::size_t at) {
        return (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80;
    };
    // A character is at most four bytes: past that the bytes are no UTF-8 and are cut anywhere.
    while (end > 0 && most - end < 3 && continues(end)) {
        --end;
    }
    return name.substr(0, continues(end) ? most : end);
}

std::string temporary_name(std::string_view target_name) {
    static std::atomic<unsigned> serial{0};
    std::string name = ".";
    name.append(cut_on_character(target_name, kLongestTargetPart))
        .append(".")
        .append(std::to_string(::getpid()))
        .append(".")
        .append(std::to_string(serial++))
        .append(".tmp");
    return name;
}

}  // namespace

bool lacks_unnamed_files(int reason) noexcept {
    // EISDIR: a kernel that knows no O_TMPFILE sees only its O_DIRECTORY part.
    return reason == EOPNOTSUPP || reason == EISDIR || reason == EINVAL;
}

int link_unnamed_file(int fd, int folder, const char* name) {
    const std::string by_number = "/proc/self/fd/" + std::to_string(fd);
    const int linked =
        system_calls().linkat(AT_FDCWD, by_number.c_str(), folder, name, AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) {
        // No /proc: linking the descriptor itself needs privilege, but try.
        return system_calls().linkat(fd, "", folder, name, AT_EMPTY_PATH);
    }
    return linked;
}

TemporaryName::TemporaryName(const FileDescriptor& folder, std::string_view target_name,
                             const std::string& path)
    : folder_(folder), target_name_(target_name), cover_(folder.get(), path) {}

TemporaryName::~TemporaryName() {
    if (held()) {
        system_calls().unlinkat(folder_.get(), name_.c_str(), 0);
        cover_.leave();
    }
}

bool TemporaryName::take(const std::function<int(const std::string& name)>& make) {
    int reason = EEXIST;
    for (int attempt = 0; attempt < kMostTries && reason == EEXIST; ++attempt) {
        std::string name = temporary_name(target_name_);
        cover_.cover(name);
        if (make(name) == 0) {
            name_ = std::move(name);
            return true;
        }
        reason = errno;
    }
    cover_.leave();
    errno = reason;
    return false;
}

int TemporaryName::create_file() {
    int fd = -1;
    take([&](const std::string& name) {
        fd = system_calls().openat(folder_.get(), name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return fd < 0 ? -1 : 0;
    });
    return fd;
}

bool TemporaryName::link_file(int fd) {
    return take([&](const std::string& name) {
        return link_unnamed_file(fd, folder_.get(), name.c_str());
    });
}

int TemporaryName::rename_to_target() {
    if (system_calls().renameat(folder_.get(), name_.c_str(), folder_.get(),
                                target_name_.c_str()) != 0) {
        return -1;
    }
    name_.clear();
    cover_.leave();
    return 0;
}

}  // namespace carving
