// The one-option syntax of a kind of one's own (carve_kind.h).

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

#include "carving/carve/carve_kind.h"
#include "carving/files/error.h"
#include "carving/pieces/piece_range.h"
#include "carving/text/byte_count.h"
#include "carving/text/code_pages.h"
#include "carving/text/integer_text.h"
#include "carving/text/utf8.h"

namespace carving {
namespace {

// The most bytes through:, until: and last: accept.
constexpr std::size_t kLongestTerminator = 64;
constexpr std::string_view kFieldForm = "field:OFFSET:WIDTH:le|be";
constexpr std::string_view kEndForms =
    "next, fixed:N, through:HEX, until:HEX, last:HEX, field:OFFSET:WIDTH:le|be and *, + or - "
    "numbers and fields";

// Every refusal of the parser goes through here, naming the whole option text; [[noreturn]] lets
// the helpers that refuse skip a return after it.
[[noreturn]] void refuse(std::string_view kind, const std::string& why) {
    throw Error("The kind '" + std::string(kind) + "': " + why);
}

// 'text', for a message. (Appended, not put before: GCC 12 warns wrongly
// about an overlapping copy in "'" + std::string(text) when it optimises.)
std::string quoted(std::string_view text) {
    std::string message(1, '\'');
    message += text;
    message += '\'';
    return message;
}

// There is always at least one part: "" gives one empty part, and "a,,b" gives "a", "" and "b"; at
// npos, substr takes the rest of the text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next - at));
        if (next == std::string_view::npos) {
            return parts;
        }
        at = next + 1;
    }
}

std::optional<std::vector<std::byte>> hex_bytes(std::string_view text) {
    // Empty text or an odd count of digits is refused before any digit is read.
    if (text.empty() || text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::byte> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // The end check refuses a pair where from_chars stops early, as in "4g", where only the
        // first character is a digit.
        if (error != std::errc() || end != text.data() + i + 2) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::byte>(value));
    }
    return bytes;
}

// Hex digits two a byte, or "??" for any byte, as a heading.
std::optional<HeadingPattern> hex_heading_of(std::string_view text) {
    std::string digits(text);
    std::vector<std::size_t> any;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        if (digits.compare(i, 2, "??") == 0) {
            digits.replace(i, 2, "00");
            any.push_back(i / 2);
        }
    }
    const auto bytes = hex_bytes(digits);
    if (!bytes || bytes->size() > HeadingPattern::kLongest) {
        return std::nullopt;
    }
    HeadingPattern heading(*bytes);
    for (const std::size_t k : any) {
        heading.take_any_byte_at(k);
    }
    return heading;
}

class OwnKindParser {
  public:
    explicit OwnKindParser(std::string_view text) : text_(text) {}

    CarveKind parse() {
        // The defaults: extension ".bin", the next-position end, not built in; every field given
        // overrides one of them.
        CarveKind kind{.name = {},
                       .headings = {},
                       .correction = 0,
                       .extension = ".bin",
                       .end = NextPositionEnd{},
                       .built_in = false};
        // Fields are split at every comma, so no value can hold a comma.
        for (const std::string_view field : split(text_, ',')) {
            const std::size_t equals = field.find('=');
            if (equals == std::string_view::npos) {
                refuse(text_, quoted(field) + " is no key=value field (a built-in kind is one of " +
                                  std::string(built_in_kind_names()) + ")");
            }
            take(kind, field.substr(0, equals), field.substr(equals + 1));
        }
        if (kind.headings.empty()) {
            refuse(text_, "it names no heading (heading=TEXT or hex=HEX)");
        }
        // Applied after all the fields, so case= may come before or after heading= or hex=.
        if (either_case_) {
            kind.headings.front().take_either_letter_case();
        }
        // Checked only when both are given.
        if (kind.min_size && kind.max_size && *kind.min_size > *kind.max_size) {
            refuse(text_, "min=" + std::to_string(*kind.min_size) + " is past max=" +
                              std::to_string(*kind.max_size) + ": every piece would be left out");
        }
        if (kind.name.empty()) {
            // Example: ext=.dat names the kind "dat"; without ext= or name= it is "bin".
            kind.name = kind.extension.starts_with('.') ? kind.extension.substr(1) : kind.extension;
        }
        return kind;
    }

  private:
    void take(CarveKind& kind, std::string_view key, std::string_view value) {
        // Every key, known or not, is recorded, so a key given twice is refused at its second
        // occurrence.
        if (!seen_.insert(std::string(key)).second) {
            refuse(text_, quoted(key) + " is given twice");
        }
        if (key == "heading") {
            kind.headings = {text_heading(value)};
        } else if (key == "hex") {
            kind.headings = {hex_heading(value)};
        } else if (key == "correction") {
            kind.correction = correction(value);
        } else if (key == "ext") {
            if (const std::optional<std::string> fault = extension_fault(value)) {
                refuse(text_, *fault);
            }
            kind.extension = std::string(value);
        } else if (key == "name") {
            if (value.empty()) {
                refuse(text_, "name= is empty; without it the kind is named after its extension");
            }
            kind.name = std::string(value);
        } else if (key == "end") {
            kind.end = end_rule(value);
        } else if (key == "case") {
            if (value != "any" && value != "exact") {
                refuse(text_, "case=" + std::string(value) + " is neither case=any nor case=exact");
            }
            either_case_ = value == "any";
        } else if (key == "max") {
            // count refuses what is no byte count; min= has no lower bound, since 0 keeps every
            // piece.
            kind.max_size = count("max=N", value);
            if (*kind.max_size == 0) {
                refuse(text_, "max=0 would cut every piece to nothing: give 1 or more");
            }
        } else if (key == "min") {
            kind.min_size = count("min=N", value);
        } else {
            refuse(text_, "unknown key '" + std::string(key) +
                              "' (heading, hex, case, correction, ext, name, min, max, end)");
        }
        // Checked after each field, so whichever of heading= and hex= comes second is refused.
        if (kind.headings.size() > 1 || (seen_.contains("heading") && seen_.contains("hex"))) {
            refuse(text_, "give the heading once, as heading= or hex=");
        }
    }

    // 1 to 16 characters, each as its Windows-1251 byte.
    HeadingPattern text_heading(std::string_view value) const {
        // Each character of the value adds one byte, so the 1 to 16 check counts characters.
        std::vector<std::byte> bytes;
        for (std::string_view rest = value; !rest.empty();) {
            const auto code = unicode_to_cp1251(pop_utf8_character(rest));
            if (!code) {
                refuse(text_, "the heading '" + std::string(value) +
                                  "' holds a character outside Windows-1251 (hex= takes any "
                                  "bytes)");
            }
            bytes.push_back(static_cast<std::byte>(*code));
        }
        // An empty value adds no bytes and is refused here.
        if (bytes.empty() || bytes.size() > HeadingPattern::kLongest) {
            refuse(text_, "the heading '" + std::string(value) + "' is not 1 to 16 characters");
        }
        return HeadingPattern(bytes);
    }

    HeadingPattern hex_heading(std::string_view value) const {
        const std::optional<HeadingPattern> heading = hex_heading_of(value);
        if (!heading) {
            refuse(text_, "the heading '" + std::string(value) +
                              "' is not 1 to 16 bytes in hex, two digits or ?? each");
        }
        return *heading;
    }

    std::int64_t correction(std::string_view value) const {
        // A signed integer: the correction may put the position before or after the heading.
        const auto number = try_parse_integer_text(value);
        if (!number) {
            refuse(text_, "the correction '" + std::string(value) + "' is no integer");
        }
        return *number;
    }

    KindEnd end_rule(std::string_view value) const;
    SizeFieldEnd size_formula(std::string_view formula) const;
    void factor(std::string_view& rest, SizeTerm& term) const;
    SizeField field(std::string_view& rest) const;

    // A count of bytes (byte_count.h) in the end rule, `what` naming its place.
    std::uint64_t count(std::string_view what, std::string_view number) const {
        // parse_byte_count's Error is thrown on with the kind and `what` put before its message.
        try {
            return parse_byte_count(number);
        } catch (const Error& failure) {
            refuse(text_, std::string(what).append(": ").append(failure.what()));
        }
    }

    std::string_view text_;
    std::set<std::string> seen_;
    bool either_case_ = false;
};

KindEnd OwnKindParser::end_rule(std::string_view value) const {
    // Only the first colon splits the form from the rest, so the rest of a field formula keeps its
    // own colons.
    const std::size_t colon = value.find(':');
    const std::string_view form = value.substr(0, colon);
    const std::string_view rest = colon == std::string_view::npos ? "" : value.substr(colon + 1);
    // "next" takes no colon: "next:" falls through and is refused.
    if (form == "next" && colon == std::string_view::npos) {
        return NextPositionEnd{};
    }
    if (form == "fixed" && !rest.empty()) {
        const std::uint64_t length = count("fixed:N", rest);
        if (length == 0) {
            refuse(text_, "fixed:N needs a length N of at least 1");
        }
        return FixedEnd{length};
    }
    if ((form == "through" || form == "until" || form == "last") &&
        colon != std::string_view::npos) {
        // hex_bytes refuses an empty rest, so "through:" with nothing after it is refused too.
        const auto bytes = hex_bytes(rest);
        if (!bytes || bytes->size() > kLongestTerminator) {
            refuse(text_, std::string(form) + ":HEX needs 1 to 64 bytes in hex, two digits each");
        }
        if (form == "last") {
            return LastEnd{*bytes};
        }
        // through keeps the terminator in the piece, until leaves it out.
        return TerminatorEnd{*bytes, form == "through"};
    }
    if (form == "field") {
        // The whole value goes on, "field:" included, since factor reads that prefix itself.
        return size_formula(value);
    }
    refuse(text_, "the end '" + std::string(value) + "' is none of " + std::string(kEndForms));
}

// Terms joined by + and -, each factors joined by *: numbers, and fields
// field:OFFSET:WIDTH:le|be. A ':' may stand before each + - or *, as in
// field:4:4:le:+8.
SizeFieldEnd OwnKindParser::size_formula(std::string_view formula) const {
    // Example: "field:4:4:le:+8": factor reads field 4:4:le, the ':' before '+' is dropped, the
    // first term is pushed, and after '+' a second term with number 8 is read.
    SizeFieldEnd end;
    std::string_view rest = formula;
    bool minus = false;
    for (;;) {
        // The sign read before a term applies to the whole term; the first term is always added.
        SizeTerm term{.number = 1, .fields = {}, .minus = minus};
        factor(rest, term);
        for (;;) {
            if (rest.size() >= 2 && rest.front() == ':' &&
                std::string_view("*+-").find(rest[1]) != std::string_view::npos) {
                rest.remove_prefix(1);
            }
            if (!rest.starts_with('*')) {
                break;
            }
            rest.remove_prefix(1);
            factor(rest, term);
        }
        end.terms.push_back(std::move(term));
        if (rest.empty()) {
            return end;
        }
        // Whatever follows a term that is not + or -, as in "8x", is refused with the text left.
        if (rest.front() != '+' && rest.front() != '-') {
            refuse(text_, "the end '" + std::string(formula) + "': " + quoted(rest) +
                              " is none of *, + or - and a number or " + std::string(kFieldForm));
        }
        minus = rest.front() == '-';
        rest.remove_prefix(1);
    }
}

// A number or a field from the front of `rest`, into the term's product.
void OwnKindParser::factor(std::string_view& rest, SizeTerm& term) const {
    if (rest.starts_with("field:")) {
        rest.remove_prefix(6);
        term.fields.push_back(field(rest));
        return;
    }
    // A number runs to the next ':', '*', '+' or '-'; a length of 0 means a missing factor, as in
    // "8++4" or a formula ending in '+'.
    const std::size_t length = std::min(rest.find_first_of(":*+-"), rest.size());
    if (length == 0) {
        refuse(text_, "the size formula lacks a number or field " +
                          (rest.empty() ? std::string("at its end") : "before " + quoted(rest)));
    }
    const std::uint64_t number = count("a number of the size formula", rest.substr(0, length));
    rest.remove_prefix(length);
    // Numbers in one term multiply into its number: "2*3*field:..." gives 6 times the field.
    if (__builtin_mul_overflow(term.number, number, &term.number)) {
        refuse(text_, "the size formula's numbers multiply beyond 64 bits");
    }
}

// OFFSET:WIDTH:le|be from the front of `rest`.
SizeField OwnKindParser::field(std::string_view& rest) const {
    const auto part = [&rest]() {
        // part stops at the same separators as a number, so each of offset, width and order is
        // taken whole.
        const std::size_t length = std::min(rest.find_first_of(":*+-"), rest.size());
        const std::string_view taken = rest.substr(0, length);
        rest.remove_prefix(length);
        return taken;
    };
    const auto separator = [&]() {
        if (!rest.starts_with(':')) {
            refuse(text_, "a field is " + std::string(kFieldForm) +
                              ": it takes an offset, a width and a byte order");
        }
        rest.remove_prefix(1);
    };
    SizeField field;
    field.offset = count("the field's offset", part());
    separator();
    const std::uint64_t width = count("the field's width", part());
    // Only widths the byte-order readers take are accepted.
    if (width != 1 && width != 2 && width != 4 && width != 8) {
        refuse(text_, std::string(kFieldForm) + ": the width is 1, 2, 4 or 8 bytes");
    }
    field.width = static_cast<std::size_t>(width);
    separator();
    const std::string_view order = part();
    // An order left out, as in "field:4:4:", reaches here as an empty part and is refused.
    if (order != "le" && order != "be") {
        refuse(text_, std::string(kFieldForm) + ": the byte order is le or be");
    }
    field.big_endian = order == "be";
    return field;
}

}  // namespace

CarveKind parse_own_kind(std::string_view text) {
    // A fresh parser for each option, so the keys seen and the case setting start empty every
    // time.
    return OwnKindParser(text).parse();
}

}  // namespace carving
