// CPU figures from /proc/stat and sleeping.
#include "vrt.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {
// Seven 64-bit counters make a record: 7 * 8 = 56 bytes.
constexpr int32_t kRecordBytes = 56;
}

extern "C" void VRT_Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

extern "C" int32_t VRT_GetCPUNumber(void)
{
    // sysconf gives -1 on failure; one is reported then, so the result is at least 1.
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int32_t>(n) : 1;
}

// `setBytes` holds the buffer's size on entry and the bytes filled on return. Only whole records
// are written: room for 120 bytes takes two, 112 bytes. When the arguments are refused or the file
// does not open, it is left as it was.
extern "C" int32_t VRT_GetCPUPerformance(void* buffer, int32_t* setBytes)
{
    if (buffer == nullptr || setBytes == nullptr || *setBytes < kRecordBytes) {
        return -1;
    }
    std::ifstream stat("/proc/stat");
    if (!stat) {
        return -1;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t written = 0;
    std::string line;
    while (std::getline(stat, line) && written + kRecordBytes <= *setBytes) {
        // "cpuN user nice system idle iowait irq softirq ..."; the line "cpu " is the sum, skipped.
        if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] == ' ') {
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
        fields >> name >> user >> nice >> system >> idle >> iowait >> irq >> softirq;
        // The second counter includes the first: idle 90, iowait 3, system 5, irq 1 and softirq 1
        // give 90 and 100.
        const uint64_t record[7] = {
            idle, system + irq + softirq + idle + iowait, user + nice, 0, 0, 0, 0};
        std::memcpy(out + written, record, kRecordBytes);
        written += kRecordBytes;
    }
    *setBytes = written;
    return written > 0 ? 0 : -1;
}
