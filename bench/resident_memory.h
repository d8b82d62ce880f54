#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>

// The bytes of this process's memory that are resident now, as the kernel
// counts them: what a bench reads before and after building a store to see
// what the store holds.
inline std::uint64_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    std::uint64_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}
