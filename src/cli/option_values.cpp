#include "option_values.h"

#include <variant>

#include "carving/error.h"
#include "carving/heading.h"
#include "carving/integer_text.h"

namespace command_line {

carving::Signature read_heading(const std::string& text) {
    const auto signature = carving::signature_from_heading(text);
    if (const auto* found = std::get_if<carving::Signature>(&signature)) {
        return *found;
    }
    switch (std::get<carving::HeadingProblem>(signature)) {
        case carving::HeadingProblem::too_short:
            throw carving::Error("'" + text + "' has fewer than four characters");
        case carving::HeadingProblem::outside_code_page:
            break;
    }
    throw carving::Error("'" + text +
                         "' has a character outside Windows-1251 among its first four");
}

std::int64_t read_integer(const std::string& text) {
    return carving::parse_integer_text(text);
}

std::uint64_t read_size(const std::string& text) {
    const std::int64_t size = carving::parse_integer_text(text);
    if (size < 0) {
        throw carving::Error("'" + text + "' is negative; a piece holds 0 bytes or more");
    }
    return static_cast<std::uint64_t>(size);
}

RecordFormat read_format(const std::string& text) {
    if (text == "lines") {
        return RecordFormat::lines;
    }
    if (text == "tsv") {
        return RecordFormat::tsv;
    }
    if (text == "jsonl") {
        return RecordFormat::jsonl;
    }
    throw carving::Error("'" + text + "' is none of lines, tsv, jsonl");
}

PieceEnd read_piece_end(const std::string& text) {
    if (text == "next") {
        return PieceEnd::next;
    }
    if (text == "riff") {
        return PieceEnd::riff;
    }
    throw carving::Error("'" + text + "' is none of next, riff");
}

}  // namespace command_line
