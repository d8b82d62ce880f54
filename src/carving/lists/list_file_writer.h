#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "carving/files/replacing_file.h"
#include "carving/lists/position_list.h"

namespace carving {

class RtfListEncoder;

// A list file is an RTF document in pure ASCII: the prologue of a plain rich-text
// store (Windows-1251, one default font), then one paragraph per line, each
// ended by \par, and one \par more that closes the text, as a rich-text
// control writes it, so that an empty last line survives as an empty
// paragraph.
// \, { and } are escaped and a tab is \tab. Any other character outside
// printable ASCII is \uN followed by its fallback for readers that know no
// Unicode, under \uc1: its Windows-1251 byte as \'hh, or \'3f ('?') when the
// code page lacks it. Characters beyond U+FFFF are a surrogate pair of \uN.
// The fallback is always an escape because some readers (pandoc) mishandle a
// raw fallback character, and the Windows-1251 ones carry \uN too because
// such readers ignore \ansicpg.
//
// ListFileWriter is such a list file being written, replacing `path` only on
// commit(). The document streams to the file a large block at
// a time, so memory stays flat whatever the list's length. The file steps are
// ReplacingFile's: `path` holds the whole old list until commit() and the
// whole new one after it; a symbolic link at `path` is saved through.
//
// must_not_replace, when not empty, names the data file: a `path` that is
// the same file is refused before anything is written.
class ListFileWriter {
  public:
    ListFileWriter(const std::string& path, const std::string& must_not_replace = {});
    ListFileWriter(const ListFileWriter&) = delete;
    ListFileWriter& operator=(const ListFileWriter&) = delete;
    // Without commit(): the new file vanishes, the old one stays as it was.
    ~ListFileWriter();

    // One line of the list (UTF-8, no line break).
    void append_line(std::string_view line);
    // Same as append_line(render_decimal(position)).
    void append_number(std::int64_t position);
    // Ends the document, flushes, fsyncs, links into place, fsyncs the folder.
    void commit();

  private:
    ReplacingFile file_;
    std::unique_ptr<RtfListEncoder> encoder_;
};

// Saves the whole list with a ListFileWriter.
void write_list_file(const std::string& path, const PositionList& list,
                     const std::string& must_not_replace = {});

}  // namespace carving
