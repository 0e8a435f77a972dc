// The resident size of the test's own process, for the tests that check memory goes back to the
// system.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace testenv {

inline int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0;
    int64_t resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace testenv
