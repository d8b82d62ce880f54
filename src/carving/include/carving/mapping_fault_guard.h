#pragma once

#include <cstddef>
#include <span>

namespace carving {

// Reading a page of a file mapping whose file another program has meanwhile
// shrunk raises SIGBUS, which would end the program. This runs
// body(context) so that such a fault, on a byte of `mapped`, ends only the
// body: true when the body ran to its end, false when a fault cut it short.
//
// The body is abandoned at the faulting instruction (siglongjmp), so it must
// hold nothing that needs destruction or release (objects with destructors,
// locks, heap blocks), must not throw, and must not leave shared state half
// changed.
//
// The first call installs a SIGBUS handler for the whole process, which
// stays. A SIGBUS with any other cause, or on another thread, or outside
// `mapped`, goes on to the handler that was installed before it, run as the
// system would have run that handler: with its signal mask and its
// SA_NODEFER and SA_RESETHAND. Only code that reads a file mapping calls
// this, so a program that maps no file keeps SIGBUS as it set it.
bool run_guarding_mapping(std::span<const std::byte> mapped, void (*body)(void* context) noexcept,
                          void* context) noexcept;

}  // namespace carving
