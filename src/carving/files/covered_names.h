#pragma once

// The names RemovedOnSignal covers, kept in fixed places that a signal or
// console-control handler may read without allocating or locking. Each
// platform installs its own handler, which calls remove_covered_names.

namespace carving {

// Installs the platform's handler; called once, with the first cover.
void install_removal_handlers();

// Calls `remove` for every name covered now, with the folder it is in.
// Safe in a signal handler as long as `remove` is.
void remove_covered_names(void (*remove)(int folder, const char* name) noexcept) noexcept;

}  // namespace carving
