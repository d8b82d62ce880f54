#include "carving/removed_on_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>

#include "carving/error.h"

namespace carving {
namespace {

constexpr std::size_t kLongestName = 255;

// A place is free, held by a RemovedOnSignal that covers nothing (or is
// changing its name), or covering: only then does the handler read it.
enum PlaceState : int { kFree, kHeld, kCovering };

struct Place {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[kLongestName + 1] = {};
};

Place g_places[RemovedOnSignal::kMostCovered];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
// What each signal did before our handler; written before it is installed,
// and by the handler only to follow SA_RESETHAND.
struct sigaction g_previous[std::size(kSignals)];

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states");

struct sigaction& previous_action(int signal) noexcept {
    std::size_t i = 0;
    while (i + 1 < std::size(kSignals) && kSignals[i] != signal) {
        ++i;
    }
    return g_previous[i];
}

void remove_covered() noexcept {
    for (const Place& place : g_places) {
        if (place.state.load() == kCovering) {
            ::unlinkat(place.folder, place.name, 0);
        }
    }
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
    remove_covered();
    pass_on(signal, info, context);
    errno = saved_errno;
}

// For each signal not ignored, our handler runs with the mask and the flags
// the previous one asked for, so that passing on changes nothing for it.
void install_handlers_once() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction& previous = g_previous[i];
            if (::sigaction(kSignals[i], nullptr, &previous) != 0 ||
                ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN)) {
                continue;
            }
            struct sigaction action {};
            action.sa_sigaction = &on_signal;
            action.sa_mask = previous.sa_mask;
            action.sa_flags =
                SA_SIGINFO | (previous.sa_flags & (SA_RESTART | SA_NODEFER | SA_ONSTACK));
            ::sigaction(kSignals[i], &action, nullptr);
        }
    });
}

}  // namespace

RemovedOnSignal::RemovedOnSignal(int folder, const std::string& path) : place_(-1) {
    install_handlers_once();
    for (int i = 0; i < kMostCovered && place_ < 0; ++i) {
        int expected = kFree;
        if (g_places[i].state.compare_exchange_strong(expected, kHeld)) {
            place_ = i;
        }
    }
    if (place_ < 0) {
        throw Error("Cannot create '" + path + "': more than " + std::to_string(kMostCovered) +
                    " files are being made at once");
    }
    g_places[place_].folder = folder;
}

RemovedOnSignal::~RemovedOnSignal() {
    g_places[place_].state.store(kFree);
}

void RemovedOnSignal::cover(std::string_view name) noexcept {
    Place& place = g_places[place_];
    place.state.store(kHeld);
    const std::size_t size = std::min(name.size(), kLongestName);
    std::memcpy(place.name, name.data(), size);
    place.name[size] = '\0';
    place.state.store(kCovering);
}

void RemovedOnSignal::leave() noexcept {
    g_places[place_].state.store(kHeld);
}

}  // namespace carving
