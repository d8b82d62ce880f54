#pragma once

#include <string>

#include "carving/files/file_descriptor.h"

namespace carving {

// Opens the folder `folder`, first making those of the folders its path
// names that do not exist yet, as `mkdir -p` would; nothing else is made.
// What exists is taken as the path spells it (links followed: it is the
// user's). Each folder made is made inside the one above it, already open,
// and opened from there without following a link, so that a link swapped
// in for a folder just made cannot send what goes into it elsewhere.
//
// Something in the way that is no folder (a file, a FIFO, a symbolic link
// to nothing) is refused with an Error: "Cannot create the folder 'out': it
// is a regular file, not a directory"; a folder that cannot be made or
// opened reads "Cannot create the folder 'out/sub': <the reason>". Folders
// made before a failure stay.
FileDescriptor open_making_folders(const std::string& folder);

// Opens the folder `name` (one name, no separator) inside the open folder
// `above`, making it first where it is not there; a link in its place is
// not followed but refused, as anything else that is no folder. `shown` is
// its path in messages.
FileDescriptor open_making_folder_in(const FileDescriptor& above, const std::string& name,
                                     const std::string& shown);

}  // namespace carving
