/*
 * Feeds a byte source's range into png_crc32 piece by piece, one step per hole or data view, each
 * view at most kMostViewed bytes.
 */
#include "carving/carve/formats/source_crc32.h"

#include <algorithm>

#include "carving/carve/formats/crc32.h"

namespace carving {

std::optional<std::uint32_t> png_crc32_of(ByteSource& source, std::uint64_t at,
                                          std::uint64_t length, std::uint32_t crc) {
    for (const std::uint64_t end = at + length; at < end;) {
        const Extent data = source.next_data(at);
        if (data.begin > at) {
            // Zeros up to the next data, clipped at end: at 40, data at 100 and end 70 give 30
            // zeros.
            const std::uint64_t zeros = std::min(data.begin, end) - at;
            crc = png_crc32_of_zeros(zeros, crc);
            at += zeros;
            continue;
        }
        const auto part = source.view(at, static_cast<std::size_t>(std::min<std::uint64_t>(
                                              {end - at, data.end - at, ByteSource::kMostViewed})));
        // The source gave nothing here, so the range runs past its end.
        if (part.empty()) {
            return std::nullopt;
        }
        crc = png_crc32(part, crc);
        at += part.size();
    }
    return crc;
}

}  // namespace carving
