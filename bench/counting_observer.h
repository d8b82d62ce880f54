#pragma once

#include <cstdint>
#include <span>

#include "carving/search/signature_search.h"

// Counts what a search finds: what the find command does with each batch,
// short of printing it.
class CountingObserver final : public carving::SearchObserver {
  public:
    void size_known(std::uint64_t) override {}
    void scan_started() override {}
    carving::SearchFlow found(std::span<const std::uint64_t> offsets) override {
        hits += offsets.size();
        return carving::SearchFlow::go_on;
    }
    void scan_finished(std::uint64_t) override {}

    std::uint64_t hits = 0;
};
