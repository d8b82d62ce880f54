#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace command_line {

// Standard output through one large buffer, handed to the system a buffer at
// a time with write(2), so that millions of short lines cost little more
// than their bytes. Nothing else in the program writes to standard output.
class StandardOutput {
  public:
    static StandardOutput& get();

    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    void append(std::string_view text) {
        if (text.size() > kCapacity - used_) {
            append_long(text);
            return;
        }
        text.copy(buffer_.get() + used_, text.size());
        used_ += text.size();
    }
    void append(char c) {
        if (used_ == kCapacity) {
            flush();
        }
        buffer_[used_++] = c;
    }
    // The decimal text of value, as render_decimal gives it.
    void append_number(std::int64_t value) {
        if (kCapacity - used_ < kLongestNumber) {
            flush();
        }
        used_ = static_cast<std::size_t>(
            std::to_chars(buffer_.get() + used_, buffer_.get() + kCapacity, value).ptr -
            buffer_.get());
    }

    // Room for at least `bytes` bytes (at most the buffer's capacity) at the
    // returned place, to be filled and handed back with commit(end) before
    // anything else is appended: a loop over many short records checks the
    // room once.
    char* room(std::size_t bytes) {
        if (kCapacity - used_ < bytes) {
            flush();
        }
        return buffer_.get() + used_;
    }
    void commit(char* end) noexcept { used_ = static_cast<std::size_t>(end - buffer_.get()); }

    // Small enough to stay in the core's cache beside a search's read buffer,
    // where a buffer of 1 MiB had each line's stores wait for memory; a
    // write(2) of 64 KiB costs next to nothing beside the lines in it.
    static constexpr std::size_t kCapacity = 1 << 16;

    // True when standard output is a terminal: a person reads it as it comes,
    // so callers flush at the end of each record.
    bool interactive() const noexcept { return interactive_; }
    void flush_if_interactive() {
        if (interactive_) {
            flush();
        }
    }

    // Hands the buffer on; throws carving::SystemError with the system's
    // reason when standard output refuses it (a full disk, a closed pipe).
    void flush();

  private:
    static constexpr std::size_t kLongestNumber = 20;  // "-9223372036854775808"

    StandardOutput();
    void append_long(std::string_view text);

    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool interactive_;
};

// text and a line break.
inline void print_line(std::string_view text) {
    StandardOutput& out = StandardOutput::get();
    out.append(text);
    out.append('\n');
}

}  // namespace command_line
