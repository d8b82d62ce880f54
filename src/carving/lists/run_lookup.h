#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

namespace carving {

// Items numbered from 0 held in runs: each run names the number of its first
// item, the runs ascend, and the first run starts at item 0. The run that
// holds item `index`, which must exist.
template <typename Run>
const Run& run_holding(std::span<const Run> runs, std::size_t index,
                       std::size_t Run::*first) noexcept {
    const auto after =
        std::upper_bound(runs.begin(), runs.end(), index,
                         [first](std::size_t i, const Run& run) { return i < run.*first; });
    return *(after - 1);
}

}  // namespace carving
