/*
 * Builds carve kinds from the built-in format registry or from --kind text, and names kinds and
 * end rules for messages and records. A built-in kind copies a Format's name, headings and
 * correction and walks that format for its end; parse_kind tries the registry before parsing a
 * kind of one's own, and add_kinds appends the result.
 */
#include "carving/carve/carve_kind.h"

#include <algorithm>
#include <optional>
#include <span>

namespace carving {
namespace {

CarveKind built_in(const Format& format) {
    CarveKind kind{.name = std::string(format.name),
                   .headings = {},
                   .correction = format.correction,
                   .extension = "." + std::string(format.name),
                   .end = FormatEnd{&format},
                   .built_in = true};
    for (const std::string_view heading : format.headings) {
        // Each heading string's bytes become a pattern as they are.
        kind.headings.emplace_back(std::as_bytes(std::span(heading)));
    }
    return kind;
}

std::optional<CarveKind> built_in_kind(std::string_view name) {
    if (const Format* format = find_format(name)) {
        return built_in(*format);
    }
    return std::nullopt;
}

// The built-in formats' names, each followed by what `describe` adds.
template <typename Describe>
std::string listed_formats(Describe describe) {
    std::string list;
    for (const Format* format : built_in_formats()) {
        // The separator goes before every name but the first, so describe's text lands right after
        // its own name.
        list.append(list.empty() ? "" : ", ").append(format->name);
        describe(*format, list);
    }
    return list;
}

}  // namespace

CarveKind default_kind() {
    // Needs a format named "wav" in the registry: the optional is dereferenced unchecked.
    return *built_in_kind("wav");
}

CarveKind next_position_kind() {
    return {.name = "next",
            .headings = {},
            .correction = 0,
            .extension = {},
            .end = NextPositionEnd{},
            .built_in = false};
}

std::string built_in_kind_names() {
    return listed_formats([](const Format&, std::string&) {});
}

std::string built_in_kinds_described() {
    return listed_formats([](const Format& format, std::string& list) {
        list.append(" (").append(format.summary).append(")");
    });
}

std::string_view end_rule_name(const KindEnd& end) noexcept {
    struct Namer {
        std::string_view operator()(NextPositionEnd) const { return "next"; }
        // A format's end name comes from the format itself.
        std::string_view operator()(FormatEnd f) const { return f.format->end_name; }
        std::string_view operator()(const SizeFieldEnd&) const { return "field"; }
        std::string_view operator()(const TerminatorEnd& t) const {
            return t.included ? "through" : "until";
        }
        std::string_view operator()(const LastEnd&) const { return "last"; }
        std::string_view operator()(const FixedEnd&) const { return "fixed"; }
    };
    return std::visit(Namer{}, end);
}

void add_kinds(std::vector<CarveKind>& kinds, std::string_view text) {
    const auto add = [&kinds](CarveKind kind) {
        // Only built-in kinds are deduplicated, by name; a kind of one's own is appended even when
        // an equal one is there, so "all" given twice adds each format once.
        const bool there =
            kind.built_in && std::any_of(kinds.begin(), kinds.end(), [&](const CarveKind& k) {
                return k.built_in && k.name == kind.name;
            });
        if (!there) {
            kinds.push_back(std::move(kind));
        }
    };
    if (text == "all") {
        for (const Format* format : built_in_formats()) {
            add(built_in(*format));
        }
        return;
    }
    add(parse_kind(text));
}

CarveKind parse_kind(std::string_view text) {
    // A built-in name wins, so "wav" is never read as key=value fields.
    if (std::optional<CarveKind> kind = built_in_kind(text)) {
        return *kind;
    }
    return parse_own_kind(text);
}

}  // namespace carving
