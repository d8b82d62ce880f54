#include "carving/signature_search.h"

#include <array>
#include <limits>

#include "carving/error.h"
#include "carving/integer_text.h"
#include "carving/mapped_file.h"
#include "carving/mapping_fault_guard.h"

namespace carving {

SearchOutcome search_file(const FileDescriptor& file, const Signature& signature,
                          SearchObserver& observer) {
    const std::uint64_t size = file.size();
    observer.size_known(size);
    const auto mapping = MappedFile::try_map(file, size);
    if (!mapping) {
        return SearchOutcome::not_mapped;
    }
    observer.scan_started();
    SignatureScanner scanner(mapping->bytes(), signature);
    std::array<std::uint64_t, 4096> hits;
    const auto next_hits = [&] {
        try {
            return scanner.next(hits);
        } catch (const MappingFault&) {
            throw Error("The file '" + file.path() + "' changed while it was being searched");
        }
    };
    while (const std::size_t found = next_hits()) {
        observer.found(std::span(hits).first(found));
    }
    observer.scan_finished(size);
    return SearchOutcome::completed;
}

std::int64_t corrected_position(std::int64_t correction, std::uint64_t offset) {
    std::int64_t position = 0;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        __builtin_add_overflow(correction, static_cast<std::int64_t>(offset), &position)) {
        throw Error("The position " + render_decimal(correction) + " + " + std::to_string(offset) +
                    " lies outside the 64-bit range");
    }
    return position;
}

}  // namespace carving
