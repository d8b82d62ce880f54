#include "carving/carve/carve_kind.h"

#include <array>
#include <optional>

namespace carving {
namespace {

Signature signature_of(std::string_view four) {
    Signature s{};
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<std::byte>(four[i]);
    }
    return s;
}

CarveKind built_in(std::string name, std::vector<Signature> headings, std::int64_t correction,
                   FormatEnd end) {
    std::string extension = "." + name;
    return {.name = std::move(name),
            .headings = std::move(headings),
            .correction = correction,
            .extension = std::move(extension),
            .end = end,
            .built_in = true};
}

std::optional<CarveKind> built_in_kind(std::string_view name) {
    if (name == "wav" || name == "avi" || name == "webp") {
        const std::string_view heading = name == "wav" ? "WAVE" : name == "avi" ? "AVI " : "WEBP";
        return built_in(std::string(name), {signature_of(heading)}, -8, FormatEnd::riff);
    }
    if (name == "aiff") {
        return built_in("aiff", {signature_of("AIFF"), signature_of("AIFC")}, -8, FormatEnd::form);
    }
    if (name == "ogg") {
        return built_in("ogg", {signature_of("OggS")}, 0, FormatEnd::ogg);
    }
    if (name == "png") {
        return built_in("png", {signature_of("\x89PNG")}, 0, FormatEnd::png);
    }
    return std::nullopt;
}

}  // namespace

CarveKind default_kind() {
    return *built_in_kind("wav");
}

std::string_view built_in_kind_names() noexcept {
    return "wav, avi, webp, aiff, ogg, png";
}

std::string_view end_rule_name(const KindEnd& end) noexcept {
    struct Namer {
        std::string_view operator()(NextPositionEnd) const { return "next"; }
        std::string_view operator()(FormatEnd f) const {
            constexpr std::array<std::string_view, 4> kNames{"riff", "form", "ogg", "png"};
            return kNames[static_cast<std::size_t>(f)];
        }
        std::string_view operator()(const SizeFieldEnd&) const { return "field"; }
        std::string_view operator()(const TerminatorEnd& t) const {
            return t.included ? "through" : "until";
        }
        std::string_view operator()(const FixedEnd&) const { return "fixed"; }
    };
    return std::visit(Namer{}, end);
}

CarveKind parse_kind(std::string_view text) {
    if (std::optional<CarveKind> kind = built_in_kind(text)) {
        return *kind;
    }
    return parse_own_kind(text);
}

}  // namespace carving
