#include "carving/search/signature_search.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "carving/files/error.h"
#include "carving/search/file_blocks.h"
#include "carving/text/integer_text.h"

namespace carving {
namespace {

// The largest offset whose position correction + offset is still an int64.
// Offsets ascend, so comparing a batch's last offset with this one tells
// whether every position of the batch is a plain sum.
std::uint64_t last_offset_in_range(std::int64_t correction) {
    // Modular: for a negative correction this is INT64_MAX + |correction|.
    return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) -
           static_cast<std::uint64_t>(correction);
}

Error position_out_of_range(std::int64_t correction, std::uint64_t offset) {
    return Error("The position " + render_decimal(correction) + " + " + std::to_string(offset) +
                 " lies outside the 64-bit range");
}

// Scans each block for the signature and hands the observer the offsets in
// batches, up to the first whose position lies outside the 64-bit range.
class SignatureBlocks final : public BlockScanner {
  public:
    SignatureBlocks(const Signature& signature, std::int64_t correction, SearchObserver& observer)
        : signature_(signature),
          correction_(correction),
          last_in_range_(last_offset_in_range(correction)),
          observer_(observer) {}

    SearchFlow scan(const FileBlock& block) override {
        return block.is_zeros() ? scan_zeros(block) : scan_bytes(block);
    }

  private:
    SearchFlow scan_bytes(const FileBlock& block) {
        SignatureScanner scanner(block.bytes, signature_);
        while (const std::size_t found = scanner.next(offsets_)) {
            const auto batch = std::span(offsets_).first(found);
            for (std::uint64_t& offset : batch) {
                offset += block.offset;
            }
            if (report(batch) == SearchFlow::stop) {
                return SearchFlow::stop;
            }
        }
        return SearchFlow::go_on;
    }

    SearchFlow scan_zeros(const FileBlock& block) {
        const HeadingOffsets hits = heading_offsets_in_zeros(block, HeadingPattern(signature_));
        for (std::uint64_t at = hits.first, end = hits.end; at < end;) {
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(end - at, offsets_.size()));
            const auto batch = std::span(offsets_).first(count);
            for (std::uint64_t& offset : batch) {
                offset = at++;
            }
            if (report(batch) == SearchFlow::stop) {
                return SearchFlow::stop;
            }
        }
        return SearchFlow::go_on;
    }

    SearchFlow report(std::span<const std::uint64_t> batch) {
        const auto in_range =
            batch.back() <= last_in_range_
                ? batch
                : batch.first(static_cast<std::size_t>(
                      std::upper_bound(batch.begin(), batch.end(), last_in_range_) -
                      batch.begin()));
        if (!in_range.empty() && observer_.found(in_range) == SearchFlow::stop) {
            return SearchFlow::stop;
        }
        if (in_range.size() < batch.size()) {
            throw position_out_of_range(correction_, batch[in_range.size()]);
        }
        return SearchFlow::go_on;
    }

    Signature signature_;
    std::int64_t correction_;
    std::uint64_t last_in_range_;
    SearchObserver& observer_;
    std::array<std::uint64_t, 4096> offsets_;
};

}  // namespace

void search_file(const FileDescriptor& file, const Signature& signature, std::int64_t correction,
                 SearchObserver& observer) {
    const std::uint64_t size = file.size();
    observer.size_known(size);
    if (size == 0) {
        return;
    }
    observer.scan_started();
    SignatureBlocks blocks(signature, correction, observer);
    if (walk_file_blocks(file, 0, size, signature.size() - 1, blocks)) {
        observer.scan_finished(size);
    }
}

}  // namespace carving
