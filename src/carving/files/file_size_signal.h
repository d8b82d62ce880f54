#pragma once

namespace carving {

// Lets a write past the file size limit fail with EFBIG, reported like any
// failed write, instead of the default SIGXFSZ killing the program part-way
// through a save. Called before a file is opened for writing; changes the
// signal's disposition, for the whole process, only while it is the default.
void ignore_file_size_signal() noexcept;

}  // namespace carving
