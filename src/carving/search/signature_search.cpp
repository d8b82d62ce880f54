#include "carving/search/signature_search.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>

#include "carving/files/error.h"
#include "carving/search/file_blocks.h"
#include "carving/search/stretched_search.h"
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

// Scans each block of a stretch for the signature, and puts the offsets of
// those that begin in the stretch into `out`.
class SignatureBlocks final : public BlockScanner {
  public:
    SignatureBlocks(const Signature& signature, std::uint64_t stretch_end,
                    HitOutput<std::uint64_t>& out)
        : signature_(signature), stretch_end_(stretch_end), out_(out) {}

    SearchFlow scan(const FileBlock& block) override {
        const bool go_on = block.is_zeros() ? scan_zeros(block) : scan_bytes(block);
        const bool on = go_on && out_.scanned_to(std::min(block.offset + block.size, stretch_end_));
        return on ? SearchFlow::go_on : SearchFlow::stop;
    }

  private:
    bool scan_bytes(const FileBlock& block) {
        SignatureScanner scanner(block.bytes, signature_);
        while (const std::size_t found = scanner.next(offsets_)) {
            const auto batch = std::span(offsets_).first(found);
            for (std::uint64_t& offset : batch) {
                offset += block.offset;
            }
            // What begins past the stretch is the next stretch's.
            const auto ours = static_cast<std::size_t>(
                std::lower_bound(batch.begin(), batch.end(), stretch_end_) - batch.begin());
            if (!out_.add_all(batch.first(ours))) {
                return false;
            }
            if (ours < found) {
                return true;
            }
        }
        return true;
    }

    bool scan_zeros(const FileBlock& block) {
        const HeadingOffsets hits = heading_offsets_in_zeros(block, HeadingPattern(signature_));
        for (std::uint64_t at = hits.first, end = std::min(hits.end, stretch_end_); at < end;
             ++at) {
            if (!out_.add(at)) {
                return false;
            }
        }
        return true;
    }

    Signature signature_;
    std::uint64_t stretch_end_;
    HitOutput<std::uint64_t>& out_;
    std::array<std::uint64_t, 4096> offsets_;
};

// Hands the observer the offsets in their batches, up to the first whose
// position lies outside the 64-bit range.
class SignatureReport {
  public:
    SignatureReport(std::int64_t correction, SearchObserver& observer)
        : correction_(correction),
          last_in_range_(last_offset_in_range(correction)),
          observer_(observer) {}

    bool operator()(const HitBatch<std::uint64_t>& found) {
        const std::span<const std::uint64_t> batch = found.hits;
        if (batch.empty()) {
            return true;
        }
        const auto in_range =
            batch.back() <= last_in_range_
                ? batch
                : batch.first(static_cast<std::size_t>(
                      std::upper_bound(batch.begin(), batch.end(), last_in_range_) -
                      batch.begin()));
        if (!in_range.empty() && observer_.found(in_range) == SearchFlow::stop) {
            return false;
        }
        if (in_range.size() < batch.size()) {
            throw position_out_of_range(correction_, batch[in_range.size()]);
        }
        return true;
    }

  private:
    std::int64_t correction_;
    std::uint64_t last_in_range_;
    SearchObserver& observer_;
};

}  // namespace

void search_file(const FileDescriptor& file, const Signature& signature, std::int64_t correction,
                 SearchObserver& observer, const SearchThreads& threads) {
    const std::uint64_t size = file.size();
    observer.size_known(size);
    if (size == 0) {
        return;
    }
    observer.scan_started();
    const StretchScanners<std::uint64_t> scanners = [&](Extent stretch,
                                                        HitOutput<std::uint64_t>& out) {
        return std::make_unique<SignatureBlocks>(signature, stretch.end, out);
    };
    if (search_blocks<std::uint64_t>(file, 0, size, signature.size() - 1, threads, scanners,
                                     SignatureReport(correction, observer))) {
        observer.scan_finished(size);
    }
}

}  // namespace carving
