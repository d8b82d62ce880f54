// The one-option syntax of a kind of one's own (carve_kind.h).

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

#include "carving/carve/carve_kind.h"
#include "carving/files/error.h"
#include "carving/pieces/piece_range.h"
#include "carving/search/heading.h"
#include "carving/text/byte_count.h"
#include "carving/text/integer_text.h"

namespace carving {
namespace {

constexpr std::size_t kLongestTerminator = 64;
constexpr std::string_view kFieldForm = "field:OFFSET:WIDTH:le|be[:*TIMES][:+PLUS|:-PLUS]";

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
    if (text.empty() || text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::byte> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (error != std::errc() || end != text.data() + i + 2) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::byte>(value));
    }
    return bytes;
}

class OwnKindParser {
  public:
    explicit OwnKindParser(std::string_view text) : text_(text) {}

    CarveKind parse() {
        CarveKind kind{.name = {},
                       .headings = {},
                       .correction = 0,
                       .extension = ".bin",
                       .end = NextPositionEnd{},
                       .built_in = false};
        for (const std::string_view field : split(text_, ',')) {
            const std::size_t equals = field.find('=');
            if (equals == std::string_view::npos) {
                refuse(text_, quoted(field) + " is no key=value field (a built-in kind is one of " +
                                  std::string(built_in_kind_names()) + ")");
            }
            take(kind, field.substr(0, equals), field.substr(equals + 1));
        }
        if (kind.headings.empty()) {
            refuse(text_, "it names no heading (heading=TEXT or hex=HHHHHHHH)");
        }
        if (kind.name.empty()) {
            kind.name = kind.extension.starts_with('.') ? kind.extension.substr(1) : kind.extension;
        }
        return kind;
    }

  private:
    void take(CarveKind& kind, std::string_view key, std::string_view value) {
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
        } else {
            refuse(text_, "unknown key '" + std::string(key) +
                              "' (heading, hex, correction, ext, name, end)");
        }
        if (kind.headings.size() > 1 || (seen_.contains("heading") && seen_.contains("hex"))) {
            refuse(text_, "give the heading once, as heading= or hex=");
        }
    }

    HeadingPattern text_heading(std::string_view value) const {
        const auto signature = signature_from_heading(value);
        if (std::holds_alternative<HeadingProblem>(signature) || utf8_length(value) != 4) {
            refuse(text_, "the heading '" + std::string(value) +
                              "' is not four characters of Windows-1251 (hex= takes any bytes)");
        }
        return HeadingPattern(std::get<Signature>(signature));
    }

    HeadingPattern hex_heading(std::string_view value) const {
        const auto bytes = hex_bytes(value);
        if (!bytes || bytes->size() != 4) {
            refuse(text_, "the heading '" + std::string(value) +
                              "' is not four bytes in hex (eight hex digits)");
        }
        return HeadingPattern(*bytes);
    }

    std::int64_t correction(std::string_view value) const {
        const auto number = try_parse_integer_text(value);
        if (!number) {
            refuse(text_, "the correction '" + std::string(value) + "' is no integer");
        }
        return *number;
    }

    KindEnd end_rule(std::string_view value) const;
    SizeFieldEnd size_field(const std::vector<std::string_view>& parts) const;

    static bool is_amount(std::string_view part) {
        return part.starts_with('+') || part.starts_with('-');
    }

    // Why `part` cannot stand after `before` in a size field.
    static std::string_view misplaced(std::string_view part, std::string_view before) {
        if (part.starts_with('*')) {
            return before.starts_with('*')
                       ? "is a second multiplier; give *TIMES at most once"
                       : "comes after the amount; the multiplier comes first, as it is applied "
                         "first";
        }
        if (is_amount(part)) {
            return "is a second amount; give +PLUS or -PLUS at most once";
        }
        return "is none of *TIMES, +PLUS, -PLUS";
    }

    // A count of bytes (byte_count.h) in the end rule, `what` naming its place.
    std::uint64_t count(std::string_view what, std::string_view number) const {
        try {
            return parse_byte_count(number);
        } catch (const Error& failure) {
            refuse(text_, std::string(what).append(": ").append(failure.what()));
        }
    }

    static std::size_t utf8_length(std::string_view text) {
        std::size_t count = 0;
        for (const char c : text) {
            count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        }
        return count;
    }

    std::string_view text_;
    std::set<std::string> seen_;
};

KindEnd OwnKindParser::end_rule(std::string_view value) const {
    const std::vector<std::string_view> parts = split(value, ':');
    const std::string_view form = parts.front();
    if (form == "next" && parts.size() == 1) {
        return NextPositionEnd{};
    }
    if (form == "fixed" && parts.size() == 2) {
        const std::uint64_t length = count("fixed:N", parts[1]);
        if (length == 0) {
            refuse(text_, "fixed:N needs a length N of at least 1");
        }
        return FixedEnd{length};
    }
    if ((form == "through" || form == "until") && parts.size() == 2) {
        const auto bytes = hex_bytes(parts[1]);
        if (!bytes || bytes->size() > kLongestTerminator) {
            refuse(text_, std::string(form) + ":HEX needs 1 to 64 bytes in hex, two digits each");
        }
        return TerminatorEnd{*bytes, form == "through"};
    }
    if (form == "field") {
        return size_field(parts);
    }
    refuse(text_, "the end '" + std::string(value) +
                      "' is none of next, fixed:N, through:HEX, until:HEX, " +
                      std::string(kFieldForm));
}

SizeFieldEnd OwnKindParser::size_field(const std::vector<std::string_view>& parts) const {
    if (parts.size() < 4 || parts.size() > 6) {
        refuse(text_, std::string(kFieldForm) +
                          ": it takes an offset, a width, a byte order and at most a "
                          "multiplier and an amount");
    }
    SizeFieldEnd field;
    field.offset = count("the field's offset", parts[1]);
    const std::uint64_t width = count("the field's width", parts[2]);
    if (width != 1 && width != 2 && width != 4 && width != 8) {
        refuse(text_, std::string(kFieldForm) + ": the width is 1, 2, 4 or 8 bytes");
    }
    if (parts[3] != "le" && parts[3] != "be") {
        refuse(text_, std::string(kFieldForm) + ": the byte order is le or be");
    }
    field.width = static_cast<std::size_t>(width);
    field.big_endian = parts[3] == "be";
    // At most a multiplier, then at most an amount: the order the length is
    // worked out in.
    std::size_t next = 4;
    if (next < parts.size() && parts[next].starts_with('*')) {
        field.times = count("the field's multiplier", parts[next].substr(1));
        if (field.times == 0) {
            refuse(text_, std::string(kFieldForm) + ": " + quoted(parts[next]) +
                              " is none of *TIMES (at least 1)");
        }
        ++next;
    }
    if (next < parts.size() && is_amount(parts[next])) {
        const auto amount =
            static_cast<std::int64_t>(count("the field's amount", parts[next].substr(1)));
        field.plus = parts[next].starts_with('+') ? amount : -amount;
        ++next;
    }
    if (next < parts.size()) {
        refuse(text_, std::string(kFieldForm) + ": " + quoted(parts[next]) + " " +
                          std::string(misplaced(parts[next], parts[next - 1])));
    }
    return field;
}

}  // namespace

CarveKind parse_own_kind(std::string_view text) {
    return OwnKindParser(text).parse();
}

}  // namespace carving
