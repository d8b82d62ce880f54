#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "carving/files/file_descriptor.h"
#include "carving/pieces/piece_range.h"

namespace carving {

// The copy goes through one buffer of this size, whatever the piece's length.
inline constexpr std::size_t kPieceBufferSize = 65536;

// Where pieces go: each is named prefix + Adress 1 text + extension.
struct PieceTarget {
    std::string prefix;     // "Extract as": "./" or "d:\\out"
    std::string extension;  // e.g. ".wav"
    // When not empty, the list file the pieces are cut along: a piece path
    // that names it is refused as one naming the data file is.
    std::string list_file = {};
    // The ranges were planned within the data file as it was: a copy that
    // comes out shorter means the file shrank meanwhile, and the piece is
    // then refused instead of named.
    bool planned = false;
    // Whether the folders the prefix names (all of it up to its last
    // separator: "out/sub/x-" names out and out/sub) are made where they do
    // not exist yet, at the first piece, as open_making_folders() makes
    // them; the pieces then go into the folder made, whatever is put in its
    // place later (on Windows, which finds a folder's files by its path,
    // into what stands there). Off, the prefix is used as typed (the
    // window's).
    bool makes_folders = false;
    // With makes_folders, when not empty: the pieces go into a folder named
    // the prefix's last part followed by this, inside the prefix's folder
    // ("out/" and "jpeg" give out/jpeg/100.jpeg, "out/x-" and "jpeg" give
    // out/x-jpeg/100.jpeg). It is made at the first piece and opened from
    // the prefix's folder without following a link: a link in its place is
    // refused. One name, which holds no separator and is neither "." nor "..".
    std::string kind_folder = {};
};

// What cut_piece did.
struct PieceCut {
    std::string path;            // piece_path(target, range)
    std::uint64_t bytes_copied;  // less than range_length where the data file ends first
    std::uint64_t range_length;  // Adress 2 - Adress 1
};

class PendingFile;

// A piece whose bytes are all in, not named yet: between
// PieceCutter::write() and PieceCutter::name(). Dropped unnamed, it leaves
// nothing behind.
struct WrittenPiece {
    WrittenPiece();
    WrittenPiece(WrittenPiece&&) noexcept;
    WrittenPiece& operator=(WrittenPiece&&) noexcept;
    ~WrittenPiece();

    PieceCut cut;
    std::unique_ptr<PendingFile> file;
};

// The piece path: prefix + Adress 1 text + extension, nothing added between
// ("d:\\out", "100", ".wav" give "d:\\out100.wav"); with a kind folder,
// prefix + kind folder + a separator (the prefix's last, or "/") + Adress 1
// text + extension.
std::string piece_path(const PieceTarget& target, const PieceRange& range);

// Cuts pieces of one open data file into one target, as a batch does: the
// data file's size is read once, for every piece.
class PieceCutter {
  public:
    PieceCutter(const FileDescriptor& data, PieceTarget target);

    // Copies bytes [range.start, range.end) of the data file into the piece
    // file at piece_path(target, range). The data file is only read. The
    // copy ends early where the data file does: a start at or past its end
    // gives an empty piece, an end past it a piece up to the end.
    //
    // The piece takes its name only once every byte is in: a regular file
    // there is then replaced without a question (keeping its permission
    // bits, and its owner and group where this process may give them), and
    // a piece that fails or is interrupted leaves nothing under its name and
    // whatever was there as it was. Throws Error when the piece path names
    // the data file itself, the list file, or anything but a regular file (a
    // symbolic link is not followed), or when a file step fails (a full
    // disk), naming the step, the file and the system's reason. With a
    // planned target, a piece that comes out shorter than its range is
    // refused with an Error that says the data file shrank. A range whose
    // end lies before its start is a caller's mistake:
    // std::invalid_argument.
    PieceCut cut(const PieceRange& range) const;

    // cut() in its two steps, for pieces cut on several threads: write()
    // makes the unnamed piece and copies its bytes, and may run for several
    // pieces at once once open_folder() has run; name() gives it its name,
    // one piece at a time. Each throws what cut() throws at that step.
    WrittenPiece write(const PieceRange& range) const;
    PieceCut name(WrittenPiece piece) const;

    // Opens (and makes) the prefix's folder where the target makes folders
    // and it is not open yet, as the first piece's write() would.
    void open_folder() const;

    const PieceTarget& target() const noexcept { return target_; }

  private:
    // The folder pieces are made from: AT_FDCWD, or the prefix's folder,
    // opened (and made) at the first piece where the target makes folders.
    int base() const;

    const FileDescriptor& data_;
    std::uint64_t data_size_;
    PieceTarget target_;
    // Where the list file will be saved (through a link at its path); empty
    // without a list.
    std::string list_saved_at_;
    mutable std::optional<FileDescriptor> folder_;
};

// One piece: PieceCutter(data, target).cut(range).
PieceCut cut_piece(const FileDescriptor& data, const PieceRange& range, const PieceTarget& target);

}  // namespace carving
