#include "carving/pieces/piece_cut.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "carving/files/error.h"
#include "carving/files/file_descriptor.h"
#include "carving/files/file_size_signal.h"
#include "carving/files/interrupted_calls.h"
#include "carving/files/made_folders.h"
#include "carving/files/path_names.h"
#include "carving/files/pending_file.h"
#include "carving/files/replacing_file.h"
#include "carving/files/system_calls.h"
#include "carving/files/system_types.h"

namespace carving {
namespace {

// Replacing a file at the piece path destroys it, so a piece path that
// names the data file or the list file, however spelled (through "..", a
// link in the prefix, a hard link), is refused; only a file that is there is
// asked about, just before the whole piece would take its place.
void refuse_kept_files(const FileIdentity& replaced, const std::string& path,
                       const FileDescriptor& data, const PieceTarget& target) {
    if (replaced == data.identity()) {
        throw Error("Cannot cut into '" + path + "': it is the data file '" + data.path() +
                    "' itself");
    }
    if (!target.list_file.empty() && FileIdentity::at(target.list_file) == replaced) {
        throw Error("Cannot cut into '" + path + "': it is the list file '" + target.list_file +
                    "' itself");
    }
}

// The bytes copied so far, and whether the data file ended.
struct Copied {
    std::uint64_t bytes = 0;
    bool at_end = false;
};

// Where the kernel will not copy between these two files: other file systems
// on older kernels, a block device, a file system without the call.
bool kernel_copy_refused(int reason) {
    return reason == EXDEV || reason == EINVAL || reason == ENOSYS || reason == EOPNOTSUPP ||
           reason == EBADF;
}

// Copies inside the kernel, without a user buffer, until the range or the
// data file ends or the kernel refuses; the loop below takes over from there.
Copied copy_in_kernel(const FileDescriptor& data, const FileDescriptor& piece,
                      const PieceRange& range) {
    constexpr std::uint64_t kMostAtOnce = std::uint64_t{1} << 30;
    Copied copied;
    while (copied.bytes < range.length()) {
        auto from = static_cast<off_t>(range.start + copied.bytes);
        const auto wanted =
            static_cast<std::size_t>(std::min(range.length() - copied.bytes, kMostAtOnce));
        const ssize_t n = retry_while_interrupted([&] {
            return system_calls().copy_file_range(data.get(), &from, piece.get(), nullptr, wanted);
        });
        if (n > 0) {
            copied.bytes += static_cast<std::uint64_t>(n);
        } else if (n == 0) {
            copied.at_end = true;
            break;
        } else if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) {
            throw_system_error("Cannot write", piece.path(), errno);
        } else if (kernel_copy_refused(errno)) {
            break;
        } else {
            throw_system_error("Cannot copy from", data.path(), errno);
        }
    }
    return copied;
}

void copy_through_buffer(const FileDescriptor& data, const FileDescriptor& piece,
                         const PieceRange& range, Copied& copied) {
    const auto buffer = std::make_unique_for_overwrite<std::byte[]>(kPieceBufferSize);
    while (copied.bytes < range.length()) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(range.length() - copied.bytes, kPieceBufferSize));
        const std::size_t got =
            data.read_some_at(range.start + copied.bytes, std::span(buffer.get(), wanted));
        if (got == 0) {
            break;  // the data file ends before Adress 2
        }
        piece.write_all(std::span(buffer.get(), got));
        copied.bytes += got;
    }
}

std::uint64_t copy_range(const FileDescriptor& data, std::uint64_t data_size,
                         const FileDescriptor& piece, const PieceRange& range) {
    // Adress 1 at or past the end copies nothing, without asking the file
    // system to go there: some refuse offsets beyond their largest file.
    if (range.length() == 0 || range.start >= data_size) {
        return 0;
    }
    Copied copied = copy_in_kernel(data, piece, range);
    if (!copied.at_end) {
        copy_through_buffer(data, piece, range, copied);
    }
    return copied.bytes;
}

}  // namespace

std::string piece_path(const PieceTarget& target, const PieceRange& range) {
    if (!target.kind_folder.empty()) {
        // The separator the prefix spells its folders with, "/" where it has none.
        const auto last =
            std::find_if(target.prefix.rbegin(), target.prefix.rend(), is_path_separator);
        const char separator = last == target.prefix.rend() ? '/' : *last;
        return target.prefix + target.kind_folder + separator + range.name + target.extension;
    }
    return target.prefix + range.name + target.extension;
}

PieceCutter::PieceCutter(const FileDescriptor& data, PieceTarget target)
    : data_(data),
      data_size_(data.size()),
      target_(std::move(target)),
      list_saved_at_(target_.list_file.empty() ? std::string() : saved_path(target_.list_file)) {
    ignore_file_size_signal();
}

WrittenPiece::WrittenPiece() = default;
WrittenPiece::WrittenPiece(WrittenPiece&&) noexcept = default;
WrittenPiece& WrittenPiece::operator=(WrittenPiece&&) noexcept = default;
WrittenPiece::~WrittenPiece() = default;

PieceCut PieceCutter::cut(const PieceRange& range) const {
    return name(write(range));
}

WrittenPiece PieceCutter::write(const PieceRange& range) const {
    if (range.end < range.start) {
        throw std::invalid_argument("a piece range that ends before it starts");
    }
    WrittenPiece piece;
    piece.cut = {piece_path(target_, range), 0, range.length()};
    const std::string& path = piece.cut.path;
    // A list not written yet is refused too: it would take the piece's place,
    // also where its path is a link to the piece's, which the list is saved
    // through.
    if (!list_saved_at_.empty() && same_place(path, list_saved_at_)) {
        throw Error("Cannot cut into '" + path + "': it is the list file '" + target_.list_file +
                    "' itself");
    }
    const int base = this->base();
    const std::string name_in_folder =
        base == AT_FDCWD              ? path
        : target_.kind_folder.empty() ? name_of(target_.prefix) + range.name + target_.extension
                                      : range.name + target_.extension;
    piece.file = std::make_unique<PendingFile>(base, name_in_folder, path,
                                               WithoutUnnamedFiles::deleted_on_close);
    piece.cut.bytes_copied = copy_range(data_, data_size_, piece.file->file(), range);
    if (target_.planned && piece.cut.bytes_copied < piece.cut.range_length) {
        throw Error("Cannot cut '" + path + "': the data file '" + data_.path() +
                    "' shrank while it was being cut, and holds " +
                    std::to_string(piece.cut.bytes_copied) + " of the piece's " +
                    std::to_string(piece.cut.range_length) + " bytes");
    }
    return piece;
}

PieceCut PieceCutter::name(WrittenPiece piece) const {
    piece.file->name_it("Cannot create", [&](const FileStatus& replaced) {
        refuse_kept_files(FileIdentity::of(replaced), piece.cut.path, data_, target_);
    });
    return std::move(piece.cut);
}

void PieceCutter::open_folder() const {
    base();
}

int PieceCutter::base() const {
    if (!target_.makes_folders) {
        return AT_FDCWD;
    }
    if (!folder_) {
        folder_ = open_making_folders(folder_of(target_.prefix));
        if (!target_.kind_folder.empty()) {
            folder_ = open_making_folder_in(*folder_, name_of(target_.prefix) + target_.kind_folder,
                                            target_.prefix + target_.kind_folder);
        }
    }
    return folder_->get();
}

PieceCut cut_piece(const FileDescriptor& data, const PieceRange& range, const PieceTarget& target) {
    return PieceCutter(data, target).cut(range);
}

}  // namespace carving
