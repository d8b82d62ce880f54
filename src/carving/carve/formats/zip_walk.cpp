// ZIP: local entries (a local header, the name, the extra field, the data
// and, where the header's flag bit 3 says so, a data descriptor after the
// data), then the central directory (one header for each entry, which gives
// the offset of its local header from the archive's start), an optional
// digital signature, the ZIP64 end record and its locator where 32 or 16 bits
// did not hold a count, size or offset, and the end-of-central-directory
// record with the archive's comment. All numbers are little-endian.

#include <algorithm>

#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/format_walks.h"

namespace carving {
namespace {

constexpr std::uint32_t kLocalEntry = 0x04034B50;
constexpr std::uint32_t kCentralEntry = 0x02014B50;
constexpr std::uint32_t kDescriptor = 0x08074B50;
constexpr std::uint32_t kDigitalSignature = 0x05054B50;
constexpr std::uint32_t kZip64End = 0x06064B50;
constexpr std::uint32_t kZip64Locator = 0x07064B50;
constexpr std::uint32_t kEnd = 0x06054B50;
constexpr std::size_t kLocalHeader = 30;
constexpr std::size_t kCentralHeader = 46;
constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kZip64EndRecord = 56;
constexpr std::size_t kZip64LocatorRecord = 20;
constexpr std::uint64_t kEscape32 = 0xFFFFFFFF;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr unsigned kHasDescriptor = 0x0008;

std::string at_text(std::uint64_t at) {
    return std::to_string(at);
}

// The signature at `at`, 0 where the source ends first.
std::uint32_t signature_at(ByteSource& source, std::uint64_t at) {
    const auto bytes = view_exactly(source, at, 4);
    return bytes.empty() ? 0 : static_cast<std::uint32_t>(read_little_endian(bytes, 0, 4));
}

// The data of the ZIP64 extra field in an extra block, empty where it has none.
std::span<const std::byte> zip64_extra(std::span<const std::byte> extra) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::size_t size = read_little_endian(extra, at + 2, 2);
        if (at + 4 + size > extra.size()) {
            break;
        }
        if (read_little_endian(extra, at, 2) == kZip64Extra) {
            return extra.subspan(at + 4, size);
        }
        at += 4 + size;
    }
    return {};
}

// Where the local entries' chain ended and what came after it: the central
// directory, the end records, and whatever does not hang on the start the
// chain was walked from. A walk from any local entry on the chain finds the
// same.
struct Chain {
    std::uint64_t first = 0;          // the local entry the chain was walked from
    std::uint64_t entries = 0;        // local entries from `first` on
    std::uint64_t directory = 0;      // where the local entries end (or break)
    std::string problem;              // why the chain has no archive's end
    bool broke_at_limit = false;      // a data descriptor was looked for no further
    std::uint64_t archive_start = 0;  // where the end record's offsets count from
    std::uint64_t listed = 0;         // entries in the central directory
    std::uint64_t end = 0;            // after the comment
};

// One chain at a time, shared by the walks from each of its local entries
// (an archive of n entries has n headings): a walk that starts on the latest
// chain takes its findings. A cursor over the chain's entries, which only
// goes forward, tells whether a start is on it.
class ZipWalker final : public FormatWalker {
  public:
    explicit ZipWalker(ByteSource& source) : source_(source) {}

    void limit_to(std::uint64_t most) override { most_ = most; }

    WalkedEnd walk(std::uint64_t start) override {
        if (!zip_begins(source_, start)) {
            return broken_walk("no ZIP local header");
        }
        if (!on_chain(start)) {
            chain_ = walk_chain(start);
            cursor_ = start;
            stepped_ = 0;
        }
        return finish(start, chain_->entries - stepped_);
    }

  private:
    // The entry after the local entry at `at`, or nothing with the problem said.
    std::optional<std::uint64_t> step(std::uint64_t at, std::uint64_t reach, Chain& chain) {
        const auto header = view_exactly(source_, at, kLocalHeader);
        if (header.empty()) {
            chain.problem = "the data file ends inside the local entry at " + at_text(at);
            return std::nullopt;
        }
        const auto flags = static_cast<unsigned>(read_little_endian(header, 6, 2));
        std::uint64_t size = read_little_endian(header, 18, 4);
        const std::uint64_t name = read_little_endian(header, 26, 2);
        const std::uint64_t extra_length = read_little_endian(header, 28, 2);
        const std::uint64_t data = at + kLocalHeader + name + extra_length;
        const auto extra = view_exactly(source_, at + kLocalHeader + name, extra_length);
        const auto zip64 = zip64_extra(extra);
        if (size == kEscape32 && zip64.size() >= 16) {
            size = read_little_endian(zip64, 8, 8);
        }
        if ((flags & kHasDescriptor) == 0 || (size != 0 && size != kEscape32)) {
            if (size > UINT64_MAX - data) {
                chain.problem = "the local entry at " + at_text(at) + " is longer than any file";
                return std::nullopt;
            }
            if (data + size > source_.size()) {
                chain.problem = "the data file ends inside the local entry at " + at_text(at);
                return std::nullopt;
            }
            if ((flags & kHasDescriptor) == 0) {
                return data + size;
            }
            if (const auto end = descriptor_end(data + size, data, !zip64.empty())) {
                return end;
            }
            chain.problem =
                "no data descriptor after the data of the local entry at " + at_text(at);
            return std::nullopt;
        }
        return find_descriptor(at, data, !zip64.empty(), reach, chain);
    }

    // The end of a data descriptor at `at` (with its signature or without)
    // for data that began at `data`: its compressed size, of 8 bytes where
    // the entry has a ZIP64 field and of 4 where not (or the other way where
    // only that fits), must be the data's length, and another entry or the
    // central directory must follow it.
    std::optional<std::uint64_t> descriptor_end(std::uint64_t at, std::uint64_t data, bool zip64) {
        const auto fields = source_.view(at, 24);
        const bool signed_ = fields.size() >= 4 && read_little_endian(fields, 0, 4) == kDescriptor;
        const std::size_t skip = signed_ ? 4 : 0;
        for (const std::size_t width : {zip64 ? 8u : 4u, zip64 ? 4u : 8u}) {
            const std::size_t total = skip + 4 + 2 * width;
            if (total <= fields.size() &&
                read_little_endian(fields, skip + 4, width) == at - data &&
                follows_entry(at + total)) {
                return at + total;
            }
        }
        return std::nullopt;
    }

    bool follows_entry(std::uint64_t at) {
        const std::uint32_t signature = signature_at(source_, at);
        return signature == kLocalEntry || signature == kCentralEntry;
    }

    // The data descriptor of an entry whose header gives no size: the first
    // one after the data at `data` whose size is the data's length, found by
    // its signature or by the header that follows one without.
    std::optional<std::uint64_t> find_descriptor(std::uint64_t entry, std::uint64_t data,
                                                 bool zip64, std::uint64_t reach, Chain& chain) {
        for (std::uint64_t at = data; at < reach;) {
            const auto block = source_.view(at, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                    reach - at, ByteSource::kMostViewed)));
            if (block.size() < 4) {
                break;
            }
            const std::optional<std::uint64_t> mark = next_mark(block);
            if (!mark) {
                at += block.size() - 3;
                continue;
            }
            const std::uint64_t q = at + *mark;
            if (signature_at(source_, q) == kDescriptor) {
                if (const auto end = descriptor_end(q, data, zip64)) {
                    return end;
                }
            } else {
                for (const std::uint64_t unsigned_length : {12, 20}) {
                    if (q >= data + unsigned_length) {
                        if (const auto end = descriptor_end(q - unsigned_length, data, zip64);
                            end == q) {
                            return end;
                        }
                    }
                }
            }
            at = q + 1;
        }
        chain.broke_at_limit = reach < source_.size();
        chain.problem = "no data descriptor for the local entry at " + at_text(entry);
        return std::nullopt;
    }

    // The first offset in the block of a data descriptor's signature or of a
    // header that may follow one.
    static std::optional<std::uint64_t> next_mark(std::span<const std::byte> block) {
        for (std::size_t i = 0; i + 4 <= block.size(); ++i) {
            const auto p = std::find(block.begin() + static_cast<std::ptrdiff_t>(i),
                                     block.end() - 3, std::byte{'P'});
            if (p == block.end() - 3) {
                return std::nullopt;
            }
            i = static_cast<std::size_t>(p - block.begin());
            const auto signature = static_cast<std::uint32_t>(read_little_endian(block, i, 4));
            if (signature == kDescriptor || signature == kLocalEntry ||
                signature == kCentralEntry) {
                return i;
            }
        }
        return std::nullopt;
    }

    Chain walk_chain(std::uint64_t first) {
        Chain chain;
        chain.first = first;
        const std::uint64_t reach = first + std::min(most_, source_.size() - first);
        std::uint64_t at = first;
        while (signature_at(source_, at) == kLocalEntry) {
            const std::optional<std::uint64_t> next = step(at, reach, chain);
            if (!next) {
                chain.directory = at;
                return chain;
            }
            at = *next;
            ++chain.entries;
        }
        chain.directory = at;
        read_directory(chain);
        return chain;
    }

    // The central directory at chain.directory and the records after it.
    void read_directory(Chain& chain) {
        std::uint64_t at = chain.directory;
        std::uint64_t listed = 0;
        while (signature_at(source_, at) == kCentralEntry) {
            const auto header = view_exactly(source_, at, kCentralHeader);
            if (header.empty()) {
                chain.problem = ends_inside_directory(at);
                return;
            }
            at += kCentralHeader + read_little_endian(header, 28, 2) +
                  read_little_endian(header, 30, 2) + read_little_endian(header, 32, 2);
            ++listed;
        }
        const std::uint64_t entries_end = at;
        if (signature_at(source_, at) == kDigitalSignature) {
            const auto signature = view_exactly(source_, at, 6);
            if (signature.empty()) {
                chain.problem = ends_inside_directory(at);
                return;
            }
            at += 6 + read_little_endian(signature, 4, 2);
        }
        const std::uint64_t directory_end = at;
        std::optional<std::uint64_t> zip64_at;
        std::uint64_t zip64_pointer = 0;
        if (signature_at(source_, at) == kZip64End) {
            zip64_at = at;
            const auto record = view_exactly(source_, at, kZip64EndRecord);
            if (record.empty()) {
                chain.problem = ends_inside_directory(at);
                return;
            }
            at += 12 + read_little_endian(record, 4, 8);
            const auto locator = view_exactly(source_, at, kZip64LocatorRecord);
            if (locator.empty() || read_little_endian(locator, 0, 4) != kZip64Locator) {
                chain.problem = "no ZIP64 end locator at " + at_text(at);
                return;
            }
            zip64_pointer = read_little_endian(locator, 8, 8);
            at += kZip64LocatorRecord;
        }
        const auto end = view_exactly(source_, at, kEndRecord);
        if (end.empty() || read_little_endian(end, 0, 4) != kEnd) {
            chain.problem = "no central directory or end record at " + at_text(at);
            return;
        }
        const auto record = zip64_at ? view_exactly(source_, *zip64_at, kZip64EndRecord) : end;
        const std::uint64_t count =
            zip64_at ? read_little_endian(record, 32, 8) : read_little_endian(end, 10, 2);
        const std::uint64_t size =
            zip64_at ? read_little_endian(record, 40, 8) : read_little_endian(end, 12, 4);
        const std::uint64_t offset =
            zip64_at ? read_little_endian(record, 48, 8) : read_little_endian(end, 16, 4);
        const std::string named = "the end record at " + at_text(at);
        if (count != listed) {
            chain.problem = named + " counts " + std::to_string(count) +
                            " entries, the central directory holds " + std::to_string(listed);
        } else if (size != entries_end - chain.directory &&
                   size != directory_end - chain.directory) {
            chain.problem = named + " gives another size of the central directory";
        } else if (offset > chain.directory) {
            chain.problem = named + " puts the central directory before any start";
        } else if (zip64_at && zip64_pointer != *zip64_at - (chain.directory - offset)) {
            chain.problem = "the ZIP64 end locator points to no ZIP64 end record";
        }
        chain.archive_start = chain.directory - offset;
        chain.listed = listed;
        chain.end = at + kEndRecord + read_little_endian(end, 20, 2);
    }

    static std::string ends_inside_directory(std::uint64_t at) {
        return "the data file ends inside the central directory's record at " + at_text(at);
    }

    // Whether `at` is a local entry the latest chain went through, before its
    // central directory or the entry where it broke.
    bool on_chain(std::uint64_t at) {
        if (!chain_ || chain_->broke_at_limit || at < cursor_ || at >= chain_->directory) {
            return false;
        }
        Chain scratch;
        const std::uint64_t reach = chain_->first + std::min(most_, source_.size() - chain_->first);
        while (cursor_ < at) {
            const std::optional<std::uint64_t> next = step(cursor_, reach, scratch);
            if (!next) {
                return false;
            }
            cursor_ = *next;
            ++stepped_;
        }
        return cursor_ == at;
    }

    // The walk's answer from the chain, for a start `entries` local entries
    // before its central directory.
    WalkedEnd finish(std::uint64_t start, std::uint64_t entries) {
        const Chain& chain = *chain_;
        if (!chain.problem.empty()) {
            return broken_walk(chain.problem);
        }
        if (chain.archive_start != start) {
            return broken_walk("its central directory at " + at_text(chain.directory) +
                               " belongs to an archive that begins at " +
                               at_text(chain.archive_start));
        }
        if (entries != chain.listed) {
            return broken_walk("it holds " + std::to_string(entries) +
                               " local entries, its central directory lists " +
                               std::to_string(chain.listed));
        }
        if (const auto problem = local_offsets_problem(start)) {
            return broken_walk(*problem);
        }
        return checked_walk(chain.end - start);
    }

    // Where a central directory entry points to no local entry of the archive
    // at `start`.
    std::optional<std::string> local_offsets_problem(std::uint64_t start) {
        const std::uint64_t directory = chain_->directory;
        for (std::uint64_t at = directory; signature_at(source_, at) == kCentralEntry;) {
            const auto header = view_exactly(source_, at, kCentralHeader);
            if (header.empty()) {
                return ends_inside_directory(at);
            }
            const std::uint64_t name = read_little_endian(header, 28, 2);
            const std::uint64_t extra_length = read_little_endian(header, 30, 2);
            const std::uint64_t comment = read_little_endian(header, 32, 2);
            std::uint64_t offset = read_little_endian(header, 42, 4);
            if (offset == kEscape32) {
                // The ZIP64 field holds the escaped ones in order: sizes first.
                const auto sizes_escaped = static_cast<std::size_t>(
                    (read_little_endian(header, 24, 4) == kEscape32 ? 8 : 0) +
                    (read_little_endian(header, 20, 4) == kEscape32 ? 8 : 0));
                const auto zip64 =
                    zip64_extra(view_exactly(source_, at + kCentralHeader + name, extra_length));
                offset = zip64.size() >= sizes_escaped + 8
                             ? read_little_endian(zip64, sizes_escaped, 8)
                             : UINT64_MAX;
            }
            if (offset >= directory - start ||
                signature_at(source_, start + offset) != kLocalEntry) {
                return "the central directory entry at " + at_text(at) +
                       " points to no local entry";
            }
            at += kCentralHeader + name + extra_length + comment;
        }
        return std::nullopt;
    }

    ByteSource& source_;
    std::uint64_t most_ = UINT64_MAX;
    std::optional<Chain> chain_;
    std::uint64_t cursor_ = 0;   // a local entry of the chain, at or before the latest start
    std::uint64_t stepped_ = 0;  // entries from the chain's first to the cursor
};

// The compression methods a ZIP local header may name (0 to 20, 93 to 99).
bool is_method(std::uint64_t method) {
    return method <= 20 || (method >= 93 && method <= 99);
}

}  // namespace

bool zip_begins(ByteSource& source, std::uint64_t start) {
    const auto header = view_exactly(source, start, kLocalHeader);
    return !header.empty() && read_little_endian(header, 0, 4) == kLocalEntry &&
           read_little_endian(header, 4, 2) <= 100 && is_method(read_little_endian(header, 8, 2));
}

std::unique_ptr<FormatWalker> zip_walker(ByteSource& source) {
    return std::make_unique<ZipWalker>(source);
}

}  // namespace carving
