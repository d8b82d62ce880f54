// SIGINT, SIGTERM, SIGHUP and SIGPIPE remove every covered name, then do
// what they did before the handler took them over.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "carving/files/covered_names.h"

namespace carving {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// What each signal did before our handler; written before it is installed,
// and by the handler only to follow SA_RESETHAND.
struct sigaction g_previous[std::size(kSignals)];

struct sigaction& previous_action(int signal) noexcept {
    std::size_t i = 0;
    while (i + 1 < std::size(kSignals) && kSignals[i] != signal) {
        ++i;
    }
    return g_previous[i];
}

void unlink_name(int folder, const char* name) noexcept {
    ::unlinkat(folder, name, 0);
}

// Does what the signal did before our handler took it over.
void pass_on(int signal, siginfo_t* info, void* context) noexcept {
    struct sigaction& slot = previous_action(signal);
    const struct sigaction previous = slot;
    if ((previous.sa_flags & SA_RESETHAND) != 0) {
        slot.sa_handler = SIG_DFL;
        slot.sa_flags = 0;
    }
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(signal, info, context);
        }
    } else if (previous.sa_handler == SIG_DFL) {
        // End as the process would have without our handler: the signal
        // stays blocked until the handler returns, then meets the default.
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        ::sigaction(signal, &default_action, nullptr);
        ::raise(signal);
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
    }
}

void on_signal(int signal, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    remove_covered_names(&unlink_name);
    pass_on(signal, info, context);
    errno = saved_errno;
}

}  // namespace

// For each signal not ignored, our handler runs with the mask and the flags
// the previous one asked for, so that passing on changes nothing for it.
void install_removal_handlers() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction& previous = g_previous[i];
        if (::sigaction(kSignals[i], nullptr, &previous) != 0 ||
            ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN)) {
            continue;
        }
        struct sigaction action {};
        action.sa_sigaction = &on_signal;
        action.sa_mask = previous.sa_mask;
        action.sa_flags = SA_SIGINFO | (previous.sa_flags & (SA_RESTART | SA_NODEFER | SA_ONSTACK));
        ::sigaction(kSignals[i], &action, nullptr);
    }
}

}  // namespace carving
