#pragma once

// The types and constants of the system calls, as this platform has them.

#ifdef _WIN32
#include "carving/files/windows/system_types.h"
#else
#include "carving/files/posix/system_types.h"
#endif
