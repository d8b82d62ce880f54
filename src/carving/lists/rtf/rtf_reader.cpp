/*
 * Wires tokenizer, interpreter and sink into one heap object. Each piece is tokenized and
 * interpreted at once, and the sink's callback appends finished lines to lines_, which finish
 * hands out.
 */
#include "carving/lists/rtf/rtf_reader.h"

#include <utility>

#include "carving/lists/rtf/rtf_interpreter.h"
#include "carving/lists/rtf/rtf_line_sink.h"
#include "carving/lists/rtf/rtf_tokenizer.h"

namespace carving {

// The parts refer to each other, so they stay in one place on the heap while
// the reader moves.
class RtfTextReader::Parser {
  public:
    explicit Parser(RawBytes raw_bytes)
        : sink_([this](std::string_view line) { lines_.append(line); }),
          interpreter_(raw_bytes, sink_) {}

    void feed(std::string_view bytes) {
        tokenizer_.take_input(bytes);
        RtfToken token;
        // Reading stops at the brace that closes the first group, so later tokens are never read.
        while (!interpreter_.has_ended() && tokenizer_.read_token(token)) {
            interpreter_.interpret(token);
        }
    }

    PositionList finish() {
        RtfToken token;
        // A control word at the very end of the input has no delimiter yet, so read_last_token
        // ends it here.
        if (!interpreter_.has_ended() && tokenizer_.read_last_token(token)) {
            interpreter_.interpret(token);
        }
        interpreter_.finish();
        return std::move(lines_);
    }

  private:
    // Members are built in declaration order: sink_'s callback uses lines_, and interpreter_ holds
    // a reference to sink_.
    PositionList lines_;
    RtfLineSink sink_;
    RtfInterpreter interpreter_;
    RtfTokenizer tokenizer_;
};

RtfTextReader::RtfTextReader(RawBytes raw_bytes) : parser_(std::make_unique<Parser>(raw_bytes)) {}
RtfTextReader::RtfTextReader(RtfTextReader&&) noexcept = default;
RtfTextReader& RtfTextReader::operator=(RtfTextReader&&) noexcept = default;
RtfTextReader::~RtfTextReader() = default;

void RtfTextReader::feed(std::string_view bytes) {
    parser_->feed(bytes);
}

PositionList RtfTextReader::finish() {
    return parser_->finish();
}

}  // namespace carving
