#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "carving/lists/nearby_decimals.h"
#include "record_format.h"

namespace command_line {

// Prints find's records, one per position list line as the line is found:
// with lines the line alone; with tsv (under the header "kind offset
// position") and jsonl the kind the record was found as, the offset of its
// heading and its position. The last record is of the kind "size", with the
// file's size as offset and position.
class FindRecords {
  public:
    // Records are of the kinds named in `kinds`, given by their number
    // there. A table has its header at once, even when no record follows.
    FindRecords(RecordFormat format, const std::vector<std::string_view>& kinds);

    void print(std::size_t kind, std::uint64_t offset, std::int64_t position);
    // A record of `kind` for each offset, at the offset moved by `correction`.
    void print_each(std::size_t kind, std::span<const std::uint64_t> offsets,
                    std::int64_t correction);
    void print_size(std::uint64_t size);

  private:
    // What a record has before its offset: the kind, and in JSON the names.
    std::string head_of(std::string_view kind) const;
    // Records of the kind whose head is `head`, one for each offset, at
    // position_of(offset).
    template <typename PositionOf>
    void print_each_kind(std::string_view head, std::span<const std::uint64_t> offsets,
                         PositionOf position_of);
    template <RecordFormat format, typename PositionOf>
    void print_each_format(std::string_view head, std::span<const std::uint64_t> offsets,
                           PositionOf position_of);
    template <RecordFormat format>
    char* put_numbers(char* at, std::uint64_t offset, std::int64_t position);

    RecordFormat format_;
    std::vector<std::string> heads_;
    std::string size_head_;
    // The numbers of the records, each column ascending in a search.
    carving::NearbyDecimals offsets_;
    carving::NearbyDecimals positions_;
    StandardOutput& out_ = StandardOutput::get();
};

}  // namespace command_line
