/*
 * Holds the process-wide pointer to the SystemCalls in use; ReplacedSystemCalls swaps it and
 * restores the previous one, so replacements nest.
 */
#include "carving/files/system_calls.h"

namespace carving {
namespace {

SystemCalls the_system;
SystemCalls* in_use = &the_system;

}  // namespace

SystemCalls& system_calls() noexcept {
    return *in_use;
}

ReplacedSystemCalls::ReplacedSystemCalls(SystemCalls& replacement) noexcept : previous_(in_use) {
    in_use = &replacement;
}

ReplacedSystemCalls::~ReplacedSystemCalls() {
    in_use = previous_;
}

}  // namespace carving
