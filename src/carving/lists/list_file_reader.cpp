/*
 * Picks between an RTF reader and a plain-text line splitter from a file's first bytes, then
 * streams the rest of the file to the chosen one. ListFileParser::feed collects up to kHeadSize
 * bytes in head_; once they are in, choose_reader makes one reader, and every later byte goes
 * straight to that reader through forward. finish must come last, and it chooses a reader itself
 * when the file never filled the head. read_list_file drives the parser in blocks of kBlockSize
 * bytes and adds the path to any ListLineError.
 */
#include "carving/lists/list_file_reader.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>

#include "carving/files/file_descriptor.h"
#include "carving/lists/list_line_limit.h"

namespace carving {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRtfSignature = "{\\rtf";
// The three bytes of the mark plus the five of the signature: eight bytes, the most that
// choose_reader ever needs to see.
constexpr std::size_t kHeadSize = kUtf8ByteOrderMark.size() + kRtfSignature.size();
constexpr std::size_t kBlockSize = std::size_t{1} << 16;

}  // namespace

void ListFileParser::feed(std::string_view bytes) {
    if (!rtf_ && !plain_text_) {
        // Takes only what the head still lacks: with 6 bytes already held and a piece of 100, it
        // takes 2, and the other 98 go to forward once the reader is made.
        const std::size_t wanted = std::min(kHeadSize - head_.size(), bytes.size());
        head_.append(bytes.substr(0, wanted));
        bytes.remove_prefix(wanted);
        if (head_.size() < kHeadSize) {
            return;
        }
        choose_reader();
    }
    forward(bytes);
}

PositionList ListFileParser::finish() {
    if (!rtf_ && !plain_text_) {
        choose_reader();  // the file is shorter than the head
    }
    // choose_reader has set exactly one of the two by now.
    return rtf_ ? rtf_->finish() : plain_text_->finish();
}

void ListFileParser::choose_reader() {
    std::string_view head = head_;
    const bool marked_utf8 = head.starts_with(kUtf8ByteOrderMark);
    if (marked_utf8) {
        head.remove_prefix(kUtf8ByteOrderMark.size());
    }
    if (head.starts_with(kRtfSignature)) {
        rtf_.emplace(marked_utf8 ? RtfTextReader::RawBytes::kUtf8
                                 : RtfTextReader::RawBytes::kCodePage);
    } else {
        plain_text_.emplace(marked_utf8 ? PlainTextEncoding::kUtf8
                                        : PlainTextEncoding::kWindows1251);
    }
    // The head is the start of the document, so it must reach the reader before any later bytes. A
    // head shorter than kHeadSize, from a short file at finish, simply fails the starts_with tests
    // and reads as plain text.
    forward(head);
    head_.clear();
}

void ListFileParser::forward(std::string_view bytes) {
    if (rtf_) {
        rtf_->feed(bytes);
    } else {
        plain_text_->feed(bytes);
    }
}

PositionList read_list_file(const std::string& path) {
    const auto file = FileDescriptor::open_for_reading(path, AcceptedFiles::regular_files);
    const auto block = std::make_unique<char[]>(kBlockSize);
    const std::span<char> buffer(block.get(), kBlockSize);
    ListFileParser parser;
    try {
        // A read of 0 bytes means end of file and ends the loop.
        while (const std::size_t n = file.read_some(std::as_writable_bytes(buffer))) {
            parser.feed({block.get(), n});
        }
        return parser.finish();
    } catch (const ListLineError& e) {
        throw ListLineError("'" + path + "' is no list file: " + e.what());
    }
}

PositionList read_list_bytes(std::string_view bytes) {
    ListFileParser parser;
    parser.feed(bytes);
    return parser.finish();
}

}  // namespace carving
