#pragma once

#include <string>

#include "position_list.h"

namespace carving {

// The list as an RTF document in pure ASCII: the prologue of a plain rich-text
// store (Windows-1251, one default font), then one paragraph per line, each
// ended by \par, so that an empty last line survives as an empty paragraph.
// \, { and } are escaped and a tab is \tab. Any other character outside
// printable ASCII is \uN followed by its fallback for readers that know no
// Unicode, under \uc1: its Windows-1251 byte as \'hh, or \'3f ('?') when the
// code page lacks it. Characters beyond U+FFFF are a surrogate pair of \uN.
// The fallback is always an escape because some readers (pandoc) mishandle a
// raw fallback character, and the Windows-1251 ones carry \uN too because
// such readers ignore \ansicpg.
std::string render_list_rtf(const PositionList& list);

// Saves render_list_rtf(list) as `path`, replacing any file there. The
// document is written to a new file beside `path`, flushed to disk and then
// renamed over it, so a failure leaves the old file as it was and no
// temporary file behind; it throws Error naming `path` and the system's
// reason. The new file is made with the usual permissions for a new file,
// not those of the one it replaces.
void write_list_file(const std::string& path, const PositionList& list);

}  // namespace carving
