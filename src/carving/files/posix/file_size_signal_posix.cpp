#include <csignal>

#include "carving/files/file_size_signal.h"

namespace carving {

void ignore_file_size_signal() noexcept {
    // Asked each time, not once: a test or a host program may have restored
    // the default since.
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_DFL) {
        std::signal(SIGXFSZ, SIG_IGN);
    }
}

}  // namespace carving
