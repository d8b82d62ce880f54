/*
 * Joins an RtfListEncoder to a ReplacingFile. The encoder's callback writes each finished block
 * into the file, so lines stream out as they are encoded. commit must follow every append.
 */
#include "carving/lists/list_file_writer.h"

#include <span>

#include "carving/lists/rtf/rtf_list_encoder.h"

namespace carving {

ListFileWriter::ListFileWriter(const std::string& path, const std::string& must_not_replace)
    : file_(path, must_not_replace),
      encoder_(std::make_unique<RtfListEncoder>([this](std::string_view block) {
          file_.write(std::as_bytes(std::span(block.data(), block.size())));
      })) {}

ListFileWriter::~ListFileWriter() = default;

void ListFileWriter::append_line(std::string_view line) {
    encoder_->line(line);
}

void ListFileWriter::append_number(std::int64_t position) {
    encoder_->number(position);
}

void ListFileWriter::commit() {
    // finish must come first, because the encoder's last block reaches file_ only through its
    // callback.
    encoder_->finish();
    file_.commit();
}

void write_list_file(const std::string& path, const PositionList& list,
                     const std::string& must_not_replace) {
    ListFileWriter writer(path, must_not_replace);
    // Number lines arrive as values and never become strings here.
    list.for_each_line([&](std::int64_t value) { writer.append_number(value); },
                       [&](std::string_view text) { writer.append_line(text); });
    writer.commit();
}

}  // namespace carving
