#include "ProcessCpu.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace bench {

double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    // Fields after the command name (which may hold blanks): utime is the 12th, stime the 13th.
    const std::size_t at = text.rfind(')');
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    if (at != std::string::npos && at + 2 < text.size())
        std::sscanf(text.c_str() + at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu",
                    &utime, &stime);
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace bench
