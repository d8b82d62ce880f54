/*
 * Two end rules adjust the PieceEnding of a piece that begins at `start`. The RIFF rule takes its
 * end from the length walk_riff reads. The size cap shortens whatever end the ending already
 * holds, so it sees the end that earlier rules set. Each rule that changes the end also sets a
 * reason string, and a rule that cannot place an end or has to move it leaves a warning. Callers
 * get each rule as an EndRule owned by a unique_ptr.
 */
#include "carving/carve/end_rules.h"

#include <optional>
#include <utility>

#include "carving/carve/formats/format_walks.h"

namespace carving {
namespace {

class RiffLengthRule final : public EndRule {
  public:
    void apply(std::uint64_t start, const PieceData& data, PieceEnding& ending) const override {
        const std::uint64_t available = data.available_from(start);
        // The walk of the chunk list decides whether a pad byte follows.
        const std::optional<std::uint64_t> length = walk_riff(data.source(), start).length;
        // With no readable header the rule adds only a warning, and the end and reason stay as
        // they were.
        if (!length) {
            ending.warnings.emplace_back(
                "starts with no RIFF, RIFX, RF64 or BW64 header whose size can be read; it ends "
                "at the next position");
            return;
        }
        // For example, a header length of 1000 with 600 bytes available from start gives end =
        // data.size() and reason "file-end".
        if (*length > available) {
            ending.warnings.push_back("is truncated: its header gives " + std::to_string(*length) +
                                      " bytes, the data file holds " + std::to_string(available) +
                                      " from its start");
            ending.end = data.size();
            ending.reason = "file-end";
            return;
        }
        ending.end = start + *length;
        ending.reason = "riff";
    }
};

class MostBytesRule final : public EndRule {
  public:
    MostBytesRule(std::uint64_t most, std::string limit_name)
        : most_(most), limit_name_(std::move(limit_name)) {}

    void apply(std::uint64_t start, const PieceData&, PieceEnding& ending) const override {
        // The subtraction is unsigned, so ending.end must already be at or after start.
        const std::uint64_t length = ending.end - start;
        if (length <= most_) {
            return;
        }
        ending.warnings.push_back("is cut at " + std::to_string(most_) + " bytes (" + limit_name_ +
                                  "); it would have held " + std::to_string(length));
        // For example, most_ 100 and a length of 150 give end = start + 100.
        ending.end = start + most_;
        ending.reason = "max-size";
    }

  private:
    std::uint64_t most_;
    std::string limit_name_;
};

}  // namespace

std::unique_ptr<EndRule> end_at_riff_length() {
    return std::make_unique<RiffLengthRule>();
}

std::unique_ptr<EndRule> end_at_most(std::uint64_t most, std::string limit_name) {
    return std::make_unique<MostBytesRule>(most, std::move(limit_name));
}

}  // namespace carving
