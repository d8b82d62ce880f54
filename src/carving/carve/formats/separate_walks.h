#pragma once

#include <cstdint>

#include "carving/carve/formats/format_walks.h"

namespace carving {

// The walker of a format whose walks share nothing: each reads its own
// file's structure alone, which no other file's walk runs along.
template <WalkedEnd (*walk_alone)(ByteSource&, std::uint64_t)>
class SeparateWalks final : public FormatWalker {
  public:
    explicit SeparateWalks(ByteSource& source) : source_(source) {}
    WalkedEnd walk(std::uint64_t start) override { return walk_alone(source_, start); }

  private:
    ByteSource& source_;
};

}  // namespace carving
