#include "temporary_name.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace carving {
namespace {

// Far more than a folder holds of this process's own leftovers; a name taken
// that often means something else is wrong.
constexpr int kMostTries = 100;
constexpr std::size_t kLongestTargetPart = 200;

std::string temporary_name(std::string_view target_name) {
    static std::atomic<unsigned> serial{0};
    std::string name = ".";
    name.append(target_name.substr(0, kLongestTargetPart))
        .append(".")
        .append(std::to_string(::getpid()))
        .append(".")
        .append(std::to_string(serial++))
        .append(".tmp");
    return name;
}

}  // namespace

std::optional<std::string> take_temporary_name(
    std::string_view target_name, RemovedOnSignal& cover,
    const std::function<int(const std::string& name)>& make) {
    int reason = EEXIST;
    for (int attempt = 0; attempt < kMostTries && reason == EEXIST; ++attempt) {
        std::string name = temporary_name(target_name);
        cover.cover(name);
        if (make(name) == 0) {
            return name;
        }
        reason = errno;
    }
    cover.leave();
    errno = reason;
    return std::nullopt;
}

}  // namespace carving
