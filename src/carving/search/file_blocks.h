#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "carving/files/file_descriptor.h"
#include "carving/search/heading_pattern.h"

namespace carving {

// What a scanner tells the walk over a file after each block, and a search's
// observer after each batch of occurrences.
enum class SearchFlow {
    go_on,
    stop,  // the walk ends at once, and the search with it
};

// One stretch of a file as walk_file_blocks hands it over: either bytes read
// from the file, or a stretch of a hole, which reads as zeros and so is
// neither read nor held (its bytes are empty).
struct FileBlock {
    std::uint64_t offset = 0;  // of the stretch's first byte in the file
    std::uint64_t size = 0;
    std::span<const std::byte> bytes;
    // No block follows in the walk (it ends at its `to`, or at a read that
    // fails): none shares the stretch's last bytes.
    bool last = false;

    bool is_zeros() const noexcept { return bytes.empty() && size != 0; }
};

// The offsets of a block of zeros at which a heading stands: none unless the
// heading takes zero bytes, and then every offset that leaves it wholly
// inside the block, [first, end).
struct HeadingOffsets {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
};
HeadingOffsets heading_offsets_in_zeros(const FileBlock& block,
                                        const HeadingPattern& heading) noexcept;

class BlockScanner {
  public:
    virtual ~BlockScanner() = default;
    // Looks for what the scanner seeks lying wholly inside the block.
    virtual SearchFlow scan(const FileBlock& block) = 0;
};

// The most that consecutive blocks can share.
inline constexpr std::size_t kMostBlockOverlap = 4095;

// Hands the bytes [from, to) of an open file to `scanner` as blocks in
// ascending order, through one buffer of kSearchReadBytes, whatever the
// file's size. Each block after the first begins `overlap` bytes before the
// one before it ended, so that every run of up to overlap + 1 bytes lies
// wholly inside exactly one block: a scanner that looks for patterns of up
// to overlap + 1 bytes inside each block finds every occurrence exactly
// once, across the edges of blocks and of holes alike. `overlap` is at most
// kMostBlockOverlap.
//
// Holes, as the file system reports them (SEEK_DATA, SEEK_HOLE), are never
// read: a long one comes as a block of zeros without bytes, a short one as
// zero bytes in the buffer. Where the file system tells no holes, or for a
// block device, the whole file is data.
//
// A read that fails throws a ReadError ("Cannot read '<path>' at offset N:
// <reason>", N the offset of the first page that cannot be read) after every
// byte before that page has been handed over. A file that turns out shorter
// than `size` (another program shrank it) throws an Error that says the file
// changed while it was being searched (`to` is at most the size the file
// had). False when the scanner stopped the walk, true when every block was
// handed over.
bool walk_file_blocks(const FileDescriptor& file, std::uint64_t from, std::uint64_t to,
                      std::size_t overlap, BlockScanner& scanner);

// walk_file_blocks for one walk after another with the same overlap, through
// one buffer made once: a thread of a search walks many stretches of a file.
class FileBlockWalker {
  public:
    explicit FileBlockWalker(std::size_t overlap);
    bool walk(const FileDescriptor& file, std::uint64_t from, std::uint64_t to,
              BlockScanner& scanner);

  private:
    std::size_t overlap_;
    std::unique_ptr<std::byte[]> buffer_;
};

}  // namespace carving
