#include <algorithm>
#include <array>

#include "carving/carve/formats/format.h"

namespace carving {

// A new format is a file of its own that defines its Format, and its name here.
extern const Format kWavFormat, kAviFormat, kWebpFormat, kAiffFormat, kOggFormat, kPngFormat;
extern const Format kJpegFormat;
extern const Format kGifFormat;
extern const Format kBmpFormat;
extern const Format kTiffFormat;
extern const Format kZipFormat;
extern const Format kSevenZipFormat;
extern const Format kGzipFormat;
extern const Format kPdfFormat;
extern const Format kSqliteFormat;
extern const Format kMp3Format;
extern const Format kFlacFormat;
extern const Format kMidiFormat;
extern const Format kMp4Format;
extern const Format kMkvFormat;

namespace {

// One line a format, so that formats added side by side merge.
// clang-format off
constexpr std::array kFormats{
    &kWavFormat,
    &kAviFormat,
    &kWebpFormat,
    &kAiffFormat,
    &kOggFormat,
    &kPngFormat,
    &kJpegFormat,
    &kGifFormat,
    &kBmpFormat,
    &kTiffFormat,
    &kZipFormat,
    &kSevenZipFormat,
    &kGzipFormat,
    &kPdfFormat,
    &kSqliteFormat,
    &kMp3Format,
    &kFlacFormat,
    &kMidiFormat,
    &kMp4Format,
    &kMkvFormat,
};
// clang-format on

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
