/*
 * Turns each option's text into its value, or throws carving::Error quoting the text and saying
 * what is wrong with it. Headings, integers and byte counts go through carving's own readers, and
 * alignment and maximum size add a zero check on top of the byte-count reader. The check_
 * functions compare two values that have already been read.
 */
#include "option_values.h"

#include <charconv>
#include <string>
#include <system_error>
#include <variant>

#include "carving/files/error.h"
#include "carving/pieces/piece_range.h"
#include "carving/search/heading.h"
#include "carving/search/search_threads.h"
#include "carving/text/byte_count.h"
#include "carving/text/integer_text.h"

namespace command_line {

carving::Signature read_heading(const std::string& text) {
    const auto signature = carving::signature_from_heading(text);
    if (const auto* found = std::get_if<carving::Signature>(&signature)) {
        return *found;
    }
    // The outside-code-page case breaks out to the throw below, and so does any value this switch
    // does not name.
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

std::uint64_t read_byte_count(const std::string& text) {
    return carving::parse_byte_count(text);
}

namespace {

// A count that must be 1 or more; `why` says what a zero would mean.
std::uint64_t read_positive_count(const std::string& text, const char* why) {
    // Zero is checked after the byte-count reader has accepted the text, so a text that reads as
    // zero is refused here with this option's own reason.
    const std::uint64_t count = read_byte_count(text);
    if (count == 0) {
        throw carving::Error("'" + text + "' is zero; " + why);
    }
    return count;
}

}  // namespace

std::uint64_t read_alignment(const std::string& text) {
    return read_positive_count(text, "positions are kept at multiples of 1 or more");
}

std::uint64_t read_max_size(const std::string& text) {
    return read_positive_count(text, "every piece would be cut to nothing: give 1 or more");
}

unsigned read_threads(const std::string& text) {
    unsigned count = 0;
    const char* end = text.data() + text.size();
    // For an unsigned type from_chars takes no sign and no leading spaces, and it stops at the
    // first non-digit, so "4x" fails stop != end, "0" fails count < 1, and a value too large for
    // unsigned gives result_out_of_range.
    const auto [stop, fault] = std::from_chars(text.data(), end, count);
    if (text.empty() || fault != std::errc{} || stop != end || count < 1 ||
        count > carving::kMostSearchThreads) {
        throw carving::Error("'" + text + "' is no number of threads: give 1 to " +
                             std::to_string(carving::kMostSearchThreads));
    }
    return count;
}

std::string read_extension(const std::string& text) {
    if (const std::optional<std::string> fault = carving::extension_fault(text)) {
        throw carving::Error(*fault);
    }
    return text;
}

// With no --max-size there is no limit; a given one carries the option's name so that what is said
// of a piece names it.
std::optional<carving::SizeLimit> max_size_limit(std::optional<std::uint64_t> max_size) {
    if (!max_size) {
        return std::nullopt;
    }
    return carving::SizeLimit{*max_size, "--max-size"};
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
        // riff uses the wav kind's end rule, read through carving's own kind parser.
        return carving::parse_kind("wav");
    }
    throw carving::Error("'" + text + "' is none of next, riff");
}

void check_search_range(std::uint64_t from, std::optional<std::uint64_t> to) {
    // The search range is half-open, so an equal end is refused too: --from 100 --to 100 would
    // search nothing.
    if (to && *to <= from) {
        throw carving::Error("--to (" + std::to_string(*to) + ") is not past --from (" +
                             std::to_string(from) + "): no offset would be searched");
    }
}

void check_piece_sizes(std::optional<std::uint64_t> min_size,
                       std::optional<std::uint64_t> max_size) {
    // Equal sizes pass; only a minimum strictly above the maximum is refused.
    if (min_size && max_size && *min_size > *max_size) {
        throw carving::Error("--min-size (" + std::to_string(*min_size) + ") is past --max-size (" +
                             std::to_string(*max_size) + "): every piece would be skipped");
    }
}

}  // namespace command_line
