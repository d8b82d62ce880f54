#include "option_values.h"

#include <charconv>
#include <limits>
#include <variant>

#include "carving/files/error.h"
#include "carving/search/heading.h"
#include "carving/text/integer_text.h"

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

std::uint64_t read_byte_count(const std::string& text) {
    if (const auto number = carving::try_parse_integer_text(text)) {
        return read_size(text);
    }
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const char* const first = text.data() + (hex ? 2 : 0);
    const char* const last = text.data() + text.size();
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    if (first == last || error != std::errc() || end != last ||
        value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw carving::Error("'" + text + "' is no count of bytes (0 or more, decimal or 0x hex)");
    }
    return value;
}

std::uint64_t read_alignment(const std::string& text) {
    const std::uint64_t alignment = read_byte_count(text);
    if (alignment == 0) {
        throw carving::Error("'" + text +
                             "' is zero; positions are kept at multiples of 1 or more");
    }
    return alignment;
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

carving::CarveKind read_piece_end(const std::string& text) {
    if (text == "next") {
        return carving::next_position_kind();
    }
    if (text == "riff") {
        return carving::parse_kind("wav");
    }
    throw carving::Error("'" + text + "' is none of next, riff");
}

}  // namespace command_line
