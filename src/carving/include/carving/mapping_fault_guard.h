#pragma once

#include <cstddef>
#include <span>

#include "error.h"

namespace carving {

// Reading a page of a file mapping whose file another program has meanwhile
// shrunk raises SIGBUS, which would end the program. This runs
// body(context) so that such a fault, on a byte of `mapped`, ends only the
// body: true when the body ran to its end, false when a fault cut it short.
//
// The body is abandoned at the faulting instruction (siglongjmp), so it must
// hold nothing that needs destruction or release (objects with destructors,
// locks, heap blocks), must not throw, and must not leave shared state half
// changed. A SIGBUS with any other cause, or on another thread, or outside
// `mapped`, goes on to the handler that was installed before this one.
bool run_guarding_mapping(std::span<const std::byte> mapped, void (*body)(void* context) noexcept,
                          void* context) noexcept;

// A fault run_guarding_mapping caught, for callers that throw it on to a
// caller who knows which file the mapping shows.
class MappingFault : public Error {
  public:
    MappingFault() : Error("The mapped data lost pages while it was being read") {}
};

}  // namespace carving
