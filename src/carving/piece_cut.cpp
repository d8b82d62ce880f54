#include "carving/piece_cut.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "carving/error.h"
#include "carving/file_descriptor.h"
#include "carving/integer_text.h"
#include "carving/piece_batch.h"

namespace carving {
namespace {

struct ByteRange {
    std::uint64_t start;
    std::uint64_t length;
};

std::int64_t parse_address(std::string_view field, const std::string& text) {
    try {
        return parse_integer_text(text);
    } catch (const Error& failure) {
        throw Error(std::string(field).append(": ").append(failure.what()));
    }
}

// Both addresses are read and checked before any file is touched, so a bad
// address leaves no empty piece behind. It also keeps the piece name, which is
// the Adress 1 text, free of separators and dots: an integer text has none.
ByteRange checked_range(const PieceRequest& request) {
    const std::int64_t start = parse_address("Adress 1", request.start_text);
    const std::int64_t end = parse_address("Adress 2", request.end_text);
    if (start < 0) {
        throw Error("Adress 1 (" + render_decimal(start) + ") lies before the start of the file");
    }
    if (end < start) {
        throw Error("Adress 2 (" + render_decimal(end) + ") lies before Adress 1 (" +
                    render_decimal(start) + ")");
    }
    return {static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end - start)};
}

// The data file's identity; a directory opens for reading but cannot be read,
// so it is refused here, before a piece would be created for it.
struct stat data_identity(const FileDescriptor& data) {
    struct stat info {};
    if (::fstat(data.get(), &info) != 0) {
        throw_system_error("Cannot get the identity of", data.path(), errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw_system_error("Cannot open", data.path(), EISDIR);
    }
    return info;
}

// Creating the piece empties an existing file, so a piece path that names the
// data file, however spelled (through "..", a link, a hard link), must be
// refused before that. A path that cannot be looked up is no existing file;
// creating it then reports why.
void refuse_data_file_as_piece(const struct stat& data, const std::string& data_path,
                               const std::string& piece) {
    struct stat info {};
    if (::stat(piece.c_str(), &info) != 0) {
        return;
    }
    if (info.st_dev == data.st_dev && info.st_ino == data.st_ino) {
        throw Error("Cannot cut into '" + piece + "': it is the data file '" + data_path +
                    "' itself");
    }
}

void copy_range(const FileDescriptor& data, const FileDescriptor& piece, ByteRange range) {
    data.seek(range.start);
    const auto buffer = std::make_unique_for_overwrite<std::byte[]>(kPieceBufferSize);
    std::uint64_t left = range.length;
    while (left != 0) {
        const std::size_t wanted =
            left < kPieceBufferSize ? static_cast<std::size_t>(left) : kPieceBufferSize;
        const std::size_t got = data.read_some(std::span(buffer.get(), wanted));
        if (got == 0) {
            break;  // the data file ends before Adress 2
        }
        piece.write_all(std::span(buffer.get(), got));
        left -= got;
    }
}

}  // namespace

std::string piece_path(const PieceRequest& request) {
    return request.prefix + request.start_text + request.extension;
}

std::string cut_piece(const PieceRequest& request) {
    const ByteRange range = checked_range(request);
    FileDescriptor data = FileDescriptor::open_for_reading(request.data_file);
    const std::string path = piece_path(request);
    refuse_data_file_as_piece(data_identity(data), request.data_file, path);
    FileDescriptor piece = FileDescriptor::create_for_writing(path);
    copy_range(data, piece, range);
    data.close();
    // A failed close can be the first report of a failed write.
    piece.close();
    return path;
}

void cut_along_list(const PositionList& list, PieceRequest request, const PieceDone& piece_done) {
    for (PieceBatch batch(list); !batch.done();) {
        PieceBatch::Pair pair = batch.next();
        request.start_text = std::move(pair.start_text);
        request.end_text = std::move(pair.end_text);
        const std::string path = cut_piece(request);
        if (piece_done) {
            piece_done(pair.index, path);
        }
    }
}

}  // namespace carving
