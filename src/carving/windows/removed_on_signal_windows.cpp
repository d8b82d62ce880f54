// Windows has no SIGINT or SIGTERM to catch: Ctrl+C, Ctrl+Break, closing the
// console window, logging off and shutting down reach a console program as
// control events, each handled on a thread of its own. The handler removes
// every covered name and then lets the event end the process as it would
// have. TerminateProcess (a kill from the task manager) runs no handler.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "carving/error.h"
#include "carving/removed_on_signal.h"
#include "carving/system_calls.h"

namespace carving {
namespace {

constexpr std::size_t kLongestName = 255;

enum PlaceState : int { kFree, kHeld, kCovering };

struct Place {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[kLongestName + 1] = {};
};

Place g_places[RemovedOnSignal::kMostCovered];

BOOL WINAPI on_control_event(DWORD) {
    for (const Place& place : g_places) {
        if (place.state.load() == kCovering) {
            system_calls().unlinkat(place.folder, place.name, 0);
        }
    }
    return FALSE;  // on to the next handler: the default one ends the process
}

void install_handler_once() {
    static std::once_flag installed;
    std::call_once(installed, [] { ::SetConsoleCtrlHandler(&on_control_event, TRUE); });
}

}  // namespace

RemovedOnSignal::RemovedOnSignal(int folder, const std::string& path) : place_(-1) {
    install_handler_once();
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
