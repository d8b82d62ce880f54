/*
 * Gives the end rules one view of the data file, with its size read once and its bytes, and runs a
 * batch's rules in order over each piece.
 */
#include "carving/carve/piece_end.h"

#include <utility>

namespace carving {

PieceData::PieceData(const FileDescriptor& file) : file_(file), size_(file.size()), source_(file) {}

std::span<const unsigned char> PieceData::read(std::uint64_t offset,
                                               std::span<unsigned char> buffer) const {
    if (offset >= size_) {
        return {};
    }
    return buffer.first(file_.read_exact_at(offset, std::as_writable_bytes(buffer)));
}

PieceEnds& PieceEnds::add(std::unique_ptr<EndRule> rule) {
    rules_.push_back(std::move(rule));
    return *this;
}

PieceEnding PieceEnds::end_of(const PieceRange& range, const PieceData& data) const {
    // Every piece starts at range.end with reason "next". Each rule sees what the earlier rules
    // set and may override it, so the last rule to move the end wins.
    PieceEnding ending{.end = range.end, .reason = kEndsAtNextLine, .warnings = {}};
    for (const auto& rule : rules_) {
        rule->apply(range.start, data, ending);
    }
    return ending;
}

}  // namespace carving
