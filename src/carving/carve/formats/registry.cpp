#include <algorithm>
#include <array>

#include "carving/carve/formats/format.h"

namespace carving {

// A new format is a file of its own that defines its Format, and its name here.
extern const Format kWavFormat, kAviFormat, kWebpFormat, kAiffFormat, kOggFormat, kPngFormat;
extern const Format kMp3Format, kFlacFormat, kMidiFormat, kMp4Format, kMkvFormat;

namespace {

constexpr std::array kFormats{
    &kWavFormat, &kAviFormat,  &kWebpFormat, &kAiffFormat, &kOggFormat, &kPngFormat,
    &kMp3Format, &kFlacFormat, &kMidiFormat, &kMp4Format,  &kMkvFormat,
};

}  // namespace

std::span<const Format* const> built_in_formats() noexcept {
    return kFormats;
}

const Format* find_format(std::string_view name) noexcept {
    const auto found = std::find_if(kFormats.begin(), kFormats.end(),
                                    [name](const Format* format) { return format->name == name; });
    return found == kFormats.end() ? nullptr : *found;
}

}  // namespace carving
