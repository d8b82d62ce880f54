#include "carving/signature_search.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "carving/error.h"
#include "carving/integer_text.h"
#include "carving/mapped_file.h"
#include "carving/mapping_fault_guard.h"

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

// One guarded call of SignatureScanner::next; a plain aggregate, since a
// fault leaves the call by siglongjmp.
struct ScanCall {
    SignatureScanner* scanner;
    std::span<std::uint64_t> offsets;
    std::size_t count;
};

void run_scan(void* context) noexcept {
    auto& call = *static_cast<ScanCall*>(context);
    call.count = call.scanner->next(call.offsets);
}

Error position_out_of_range(std::int64_t correction, std::uint64_t offset) {
    return Error("The position " + render_decimal(correction) + " + " + std::to_string(offset) +
                 " lies outside the 64-bit range");
}

}  // namespace

void search_file(const FileDescriptor& file, const Signature& signature, std::int64_t correction,
                 SearchObserver& observer) {
    const std::uint64_t size = file.size();
    observer.size_known(size);
    if (size == 0) {
        return;
    }
    const MappedFile mapping = MappedFile::map(file, size);
    observer.scan_started();
    SignatureScanner scanner(mapping.bytes(), signature);
    const std::uint64_t last_in_range = last_offset_in_range(correction);
    std::array<std::uint64_t, 4096> offsets;
    // Reading a page of the mapping whose file another program has shrunk
    // meanwhile faults; that ends the search instead of the program.
    const auto next_offsets = [&] {
        ScanCall call{&scanner, offsets, 0};
        if (!run_guarding_mapping(mapping.bytes(), &run_scan, &call)) {
            throw Error("The file '" + file.path() + "' changed while it was being searched");
        }
        return call.count;
    };
    while (const std::size_t found = next_offsets()) {
        const auto batch = std::span(offsets).first(found);
        const auto in_range =
            batch.back() <= last_in_range
                ? batch
                : batch.first(static_cast<std::size_t>(
                      std::upper_bound(batch.begin(), batch.end(), last_in_range) - batch.begin()));
        if (!in_range.empty() && observer.found(in_range) == SearchFlow::stop) {
            return;
        }
        if (in_range.size() < batch.size()) {
            throw position_out_of_range(correction, batch[in_range.size()]);
        }
    }
    observer.scan_finished(size);
}

}  // namespace carving
