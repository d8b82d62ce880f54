#include "carving/files/file_size_signal.h"

namespace carving {

void ignore_file_size_signal() noexcept {
    // Windows has no such signal: a write past what the disk takes fails.
}

}  // namespace carving
