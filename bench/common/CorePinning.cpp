/*
 * Reads a core list item by item and turns it into an affinity mask for the calling thread, which
 * threads and children started later inherit.
 */
#include "CorePinning.h"

#include <sched.h>

#include <sstream>

namespace bench {

std::vector<int> ParseCores(const std::string& list)
{
    std::vector<int> cores;
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        int first = -1;
        int last = -1;
        char dash = 0;
        std::istringstream range(item);
        range >> first;
        if (!range.eof() && range.peek() == '-') {
            range >> dash >> last;
        } else {
            last = first;
        }
        // Leftover text refuses the whole list: "2 " stops at the blank, before the item's end.
        // The upper bound keeps parsed cores inside what a cpu_set_t can hold.
        if (!range || !range.eof() || first < 0 || last < first || last >= CPU_SETSIZE) {
            return {};
        }
        for (int core = first; core <= last; ++core) {
            cores.push_back(core);
        }
    }
    return cores;
}

bool PinToCores(const std::vector<int>& cores)
{
    if (cores.empty()) {
        return false;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int core : cores) {
        CPU_SET(core, &set);
    }
    return sched_setaffinity(0, sizeof(set), &set) == 0;
}

}  // namespace bench
