/*
 * Picks one scan kernel per process, the last one runnable_kernels lists, and drives it from
 * SignatureScanner::next; scan_portable is the offset-by-offset reference that every kernel must
 * match.
 */
#include "carving/search/signature_scan.h"

#include "carving/search/signature_scan_kernels.h"

namespace carving {
namespace {

scan_kernels::Scan fastest_scan() noexcept {
    // A function-local static, so the kernel list is consulted only on the first call.
    static const scan_kernels::Scan fastest = scan_kernels::runnable_kernels().back().scan;
    return fastest;
}

}  // namespace

std::size_t scan_portable(std::span<const std::byte> data, Signature signature,
                          std::size_t& position, std::span<std::uint64_t> hits) noexcept {
    std::size_t count = 0;
    if (data.size() < signature.size()) {
        position = data.size();
        return 0;
    }
    const std::size_t last = data.size() - signature.size();
    std::size_t i = position;
    for (; i <= last && count < hits.size(); ++i) {
        if (data[i] == signature[0] && data[i + 1] == signature[1] && data[i + 2] == signature[2] &&
            data[i + 3] == signature[3]) {
            hits[count++] = i;
        }
    }
    // A full `hits` stops the loop at the next unexamined offset; passing `last` means nothing is
    // left, so the next call returns 0.
    position = i > last ? data.size() : i;
    return count;
}

std::size_t SignatureScanner::next(std::span<std::uint64_t> hits) noexcept {
    return fastest_scan()(data_, signature_, position_, hits);
}

}  // namespace carving
