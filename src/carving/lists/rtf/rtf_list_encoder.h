#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "carving/lists/nearby_decimals.h"

namespace carving {

// Renders a list as RTF into one large block, handing the block to `sink`
// each time it fills and once at the end, so that memory stays flat however
// long the list is. The text is the one ListFileWriter describes.
class RtfListEncoder {
  public:
    using Sink = std::function<void(std::string_view)>;

    // Puts the prologue.
    explicit RtfListEncoder(Sink sink);

    void line(std::string_view text);
    void number(std::int64_t value);
    // Puts the end of the document and hands over what is left.
    void finish();

  private:
    // Room for `size` bytes at the end of the block, handing it over first
    // when it has less.
    char* room(std::size_t size);
    void put(std::string_view bytes);
    void flush();

    Sink sink_;
    std::unique_ptr<char[]> block_;
    std::size_t used_ = 0;
    NearbyDecimals decimals_;  // neighbouring positions share their leading digits
};

}  // namespace carving
