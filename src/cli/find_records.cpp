/*
 * Writes find's records straight into standard output's buffer. Each kind's head is built once, at
 * construction. print, print_each and print_size all pass through print_each_kind, which turns the
 * run-time format into a template argument. print_each_format reserves room for a batch of records
 * at their longest, writes heads and numbers into it, and commits only what was written.
 */
#include "find_records.h"

#include <algorithm>

#include "carving/search/signature_search.h"

namespace command_line {
namespace {

// The longest a record's numbers make, with what stands between and after
// them: ',"position":' and '}\n' in JSON. Each number is given room for its
// fixed-size copy.
constexpr std::size_t kLongestNumbers = 2 * carving::NearbyDecimals::kLongest + 16;

// Copies text with no terminator and returns the byte after it.
char* put(char* at, std::string_view text) {
    return text.copy(at, text.size()) + at;
}

}  // namespace

// The size head is built like the others, so it fits the format; the tsv header is written before
// any record.
FindRecords::FindRecords(RecordFormat format, const std::vector<std::string_view>& kinds)
    : format_(format), size_head_(head_of("size")) {
    for (const std::string_view kind : kinds) {
        heads_.push_back(head_of(kind));
    }
    if (format_ == RecordFormat::tsv) {
        out_.append("kind\toffset\tposition\n");
    }
}

// With lines the head stays empty.
std::string FindRecords::head_of(std::string_view kind) const {
    std::string head;
    if (format_ == RecordFormat::tsv) {
        append_tsv_field(head, kind);
        head.push_back('\t');
    } else if (format_ == RecordFormat::jsonl) {
        head = "{\"kind\":";
        append_json_string(head, kind);
        head.append(",\"offset\":");
    }
    return head;
}

// The position is given already, so the offset does not change it.
void FindRecords::print(std::size_t kind, std::uint64_t offset, std::int64_t position) {
    const std::uint64_t offsets[] = {offset};
    print_each_kind(heads_[kind], offsets, [position](std::uint64_t) { return position; });
}

void FindRecords::print_each(std::size_t kind, std::span<const std::uint64_t> offsets,
                             std::int64_t correction) {
    print_each_kind(heads_[kind], offsets, [correction](std::uint64_t offset) {
        return carving::position_of(offset, correction);
    });
}

void FindRecords::print_size(std::uint64_t size) {
    const std::uint64_t offsets[] = {size};
    print_each_kind(size_head_, offsets,
                    [](std::uint64_t offset) { return static_cast<std::int64_t>(offset); });
}

template <typename PositionOf>
void FindRecords::print_each_kind(std::string_view head, std::span<const std::uint64_t> offsets,
                                  PositionOf position_of) {
    // Each format gets its own loop, with no format test per record.
    switch (format_) {
        case RecordFormat::lines:
            return print_each_format<RecordFormat::lines>(head, offsets, position_of);
        case RecordFormat::tsv:
            return print_each_format<RecordFormat::tsv>(head, offsets, position_of);
        case RecordFormat::jsonl:
            return print_each_format<RecordFormat::jsonl>(head, offsets, position_of);
    }
}

template <RecordFormat format, typename PositionOf>
void FindRecords::print_each_format(std::string_view head, std::span<const std::uint64_t> offsets,
                                    PositionOf position_of) {
    const std::size_t longest = head.size() + kLongestNumbers;
    // A head too long for one reservation is appended on its own, and room is reserved for the
    // numbers alone.
    if (longest > StandardOutput::kCapacity) {
        // A kind's name longer than the buffer: each record in two parts.
        for (const std::uint64_t offset : offsets) {
            out_.append(head);
            out_.commit(
                put_numbers<format>(out_.room(kLongestNumbers), offset, position_of(offset)));
        }
        return;
    }
    // Room for many records at once, so that the loop checks it once.
    const std::size_t records_at_once = StandardOutput::kCapacity / longest;
    // For example, with a capacity of 4096 and records of at most 100 bytes, 40 records are
    // reserved and written per pass, and the rest in following passes.
    while (!offsets.empty()) {
        const auto part = offsets.first(std::min(offsets.size(), records_at_once));
        // The room is for the worst case; committing at `at` keeps only the bytes written.
        char* at = out_.room(part.size() * longest);
        for (const std::uint64_t offset : part) {
            if constexpr (format != RecordFormat::lines) {
                at = put(at, head);
            }
            at = put_numbers<format>(at, offset, position_of(offset));
        }
        out_.commit(at);
        offsets = offsets.subspan(part.size());
    }
}

template <RecordFormat format>
char* FindRecords::put_numbers(char* at, std::uint64_t offset, std::int64_t position) {
    // Lines: position and newline; tsv: offset, tab, position, newline; jsonl: offset, the
    // position name, position, brace, newline.
    if constexpr (format == RecordFormat::lines) {
        at = positions_.put(at, position);
    } else {
        at = offsets_.put(at, static_cast<std::int64_t>(offset));
        at = put(at, format == RecordFormat::tsv ? "\t" : ",\"position\":");
        at = positions_.put(at, position);
    }
    if constexpr (format == RecordFormat::jsonl) {
        *at++ = '}';
    }
    *at++ = '\n';
    return at;
}

}  // namespace command_line
