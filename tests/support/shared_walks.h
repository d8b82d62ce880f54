#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "byte_fields.h"
#include "carving/carve/formats/format_walks.h"

namespace carving::test_support {

// Counts the views asked of the bytes it holds, to hold walks to linear work
// without timing them.
class CountingSource final : public ByteSource {
  public:
    explicit CountingSource(const std::string& data) : bytes_(test_files::bytes_of(data)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::span<const std::byte> view(std::uint64_t offset, std::size_t length) override {
        ++views;
        return bytes_.view(offset, length);
    }

    std::uint64_t views = 0;

  private:
    MemorySource bytes_;
};

using Walker = std::unique_ptr<FormatWalker> (*)(ByteSource&);
using Walk = WalkedEnd (*)(ByteSource&, std::uint64_t);
using Begins = bool (*)(ByteSource&, std::uint64_t);

// Walks every start where a file can begin with one walker, in ascending
// order and then shuffled, and each start on its own: the answers agree.
// Gives the views the ascending walks asked for.
inline std::uint64_t expect_shared_walks_agree(Walker make, Walk alone, Begins begins,
                                               const std::string& data) {
    MemorySource memory(test_files::bytes_of(data));
    std::vector<std::uint64_t> starts;
    for (std::uint64_t at = 0; at < data.size(); ++at) {
        if (begins(memory, at)) {
            starts.push_back(at);
        }
    }
    std::vector<WalkedEnd> expected;
    for (const std::uint64_t start : starts) {
        expected.push_back(alone(memory, start));
    }
    CountingSource counted(data);
    const std::unique_ptr<FormatWalker> walker = make(counted);
    std::vector<std::size_t> order(starts.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::uint64_t views = 0;
    for (const bool shuffled : {false, true}) {
        if (shuffled) {
            views = counted.views;
            std::shuffle(order.begin(), order.end(), std::mt19937(3));
        }
        for (const std::size_t i : order) {
            const WalkedEnd end = walker->walk(starts[i]);
            EXPECT_EQ(end.length, expected[i].length) << "at " << starts[i];
            EXPECT_EQ(end.structure, expected[i].structure) << "at " << starts[i];
            EXPECT_EQ(end.problem, expected[i].problem) << "at " << starts[i];
        }
    }
    return views;
}

}  // namespace carving::test_support
