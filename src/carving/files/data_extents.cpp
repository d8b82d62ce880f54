#include "carving/files/data_extents.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "carving/files/system_calls.h"
#include "carving/files/system_types.h"

namespace carving {

Extent DataExtents::next(std::uint64_t from) {
    if (!told_) {
        return {from, size_};
    }
    const off_t data = system_calls().lseek(file_.get(), static_cast<off_t>(from), SEEK_DATA);
    if (data < 0) {
        if (errno == ENXIO) {
            return {size_, size_};  // a hole to the end (or a shrunk file, found later)
        }
        told_ = false;  // the file system keeps no holes, or will not say
        return {from, size_};
    }
    const auto begin = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(data), from, size_);
    const off_t hole = system_calls().lseek(file_.get(), data, SEEK_HOLE);
    const auto end = hole < 0 ? size_ : static_cast<std::uint64_t>(hole);
    return {begin, end > begin ? std::min(end, size_) : size_};
}

}  // namespace carving
