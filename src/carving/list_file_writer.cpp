#include "carving/list_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "carving/error.h"
#include "carving/file_descriptor.h"
#include "carving/windows_1251.h"

namespace carving {
namespace {

// What the rich-text store writes for its default formatting: Windows-1251,
// the 8-point MS Sans Serif of the window, and Unicode escapes with one
// fallback character.
constexpr std::string_view kPrologue =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 MS Sans Serif;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs16 ";
// The CR LF is no text to an RTF reader; it ends the control word, so a line
// that begins with a digit or a letter cannot run into it.
constexpr std::string_view kParagraphEnd = "\\par\r\n";
constexpr std::string_view kEpilogue = "}\r\n";
constexpr std::size_t kBlockSize = std::size_t{1} << 16;

void append_hex_escape(std::string& out, unsigned char byte) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    out += "\\'";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

void append_unicode_escape(std::string& out, char32_t unit, unsigned char fallback) {
    // RTF takes a signed 16-bit number.
    const auto value = static_cast<std::int32_t>(unit) - (unit >= 0x8000 ? 0x10000 : 0);
    out += "\\u";
    out += std::to_string(value);
    append_hex_escape(out, fallback);
}

void append_character(std::string& out, char32_t c) {
    if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c == '\t') {
        out += "\\tab ";
    } else if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
    } else if (c > 0xFFFF) {
        const char32_t offset = c - 0x10000;
        append_unicode_escape(out, 0xD800 + (offset >> 10), '?');
        append_unicode_escape(out, 0xDC00 + (offset & 0x3FF), '?');
    } else {
        append_unicode_escape(out, c, unicode_to_cp1251(c).value_or('?'));
    }
}

// Renders the document in blocks of about kBlockSize bytes, handing each to
// sink(std::string_view), so that a long list is never held twice over.
template <typename Sink>
void render_in_blocks(const PositionList& list, Sink&& sink) {
    std::string block(kPrologue);
    for (std::size_t i = 0; i < list.count(); ++i) {
        for_each_utf8_character(list.line(i), [&](char32_t c) { append_character(block, c); });
        block += kParagraphEnd;
        if (block.size() >= kBlockSize) {
            sink(std::string_view(block));
            block.clear();
        }
    }
    block += kEpilogue;
    sink(std::string_view(block));
}

// A new file beside `target` that is removed again unless it replaces it.
// Its write errors name the target, the file the user asked for.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& target) : target_(target) {
        static std::atomic<unsigned> serial{0};
        const std::filesystem::path target_path(target);
        // A shortened name keeps within the system's limit on name length.
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on a chain of '+'.
        std::string stem = ".";
        stem.append(target_path.filename().string(), 0, 200)
            .append(".")
            .append(std::to_string(::getpid()))
            .append(".");
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            std::string name = stem;
            name.append(std::to_string(serial++)).append(".tmp");
            std::string path = (target_path.parent_path() / name).string();
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                path_ = std::move(path);
                file_ = FileDescriptor(fd, target_);
                return;
            }
            error = errno;
        }
        throw_system_error("Cannot create", target_, error);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }

    const FileDescriptor& file() const noexcept { return file_; }

    // Flushes the data to disk, closes and renames the file over the target.
    void replace_target() {
        file_.sync();
        file_.close();
        if (::rename(path_.c_str(), target_.c_str()) != 0) {
            throw_system_error("Cannot save", target_, errno);
        }
        path_.clear();
    }

  private:
    std::string target_;
    std::string path_;
    FileDescriptor file_;
};

}  // namespace

std::string render_list_rtf(const PositionList& list) {
    std::string document;
    render_in_blocks(list, [&](std::string_view block) { document += block; });
    return document;
}

void write_list_file(const std::string& path, const PositionList& list) {
    TemporaryFile temporary(path);
    render_in_blocks(list, [&](std::string_view block) {
        temporary.file().write_all(std::as_bytes(std::span(block.data(), block.size())));
    });
    temporary.replace_target();
}

}  // namespace carving
