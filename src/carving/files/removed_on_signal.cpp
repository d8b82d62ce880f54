/*
 * Keeps a fixed table of kMostCovered places, each a folder descriptor and a name, which the
 * signal handler walks through remove_covered_names. A RemovedOnSignal claims a free place and
 * installs the handlers once. It switches its place to kHeld while it rewrites the name and to
 * kCovering afterwards, so the handler reads only names that are fully written.
 */
#include "carving/files/removed_on_signal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "carving/files/covered_names.h"
#include "carving/files/error.h"

namespace carving {
namespace {

// Longer names are cut to this many bytes, leaving room for the terminating zero.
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

// A signal can arrive in the middle of a store to a state, so loads must never wait on a lock.
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states");

}  // namespace

void remove_covered_names(void (*remove)(int folder, const char* name) noexcept) noexcept {
    for (const Place& place : g_places) {
        if (place.state.load() == kCovering) {
            remove(place.folder, place.name);
        }
    }
}

RemovedOnSignal::RemovedOnSignal(int folder, const std::string& path) : place_(-1) {
    static std::once_flag installed;
    std::call_once(installed, install_removal_handlers);
    for (int i = 0; i < kMostCovered && place_ < 0; ++i) {
        int expected = kFree;
        // Compare-and-swap leaves exactly one winner when threads race for the same free place.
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
    // With the state at kHeld during the copy, a signal arriving mid-memcpy skips this place
    // instead of unlinking a half-written name.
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
