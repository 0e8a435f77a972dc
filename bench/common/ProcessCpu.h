#pragma once

#include <sys/types.h>

namespace bench {

// The CPU seconds (user and system) that process `pid` has used so far, from /proc; 0 when the
// process is gone.
double ProcessCpuSeconds(pid_t pid);

}  // namespace bench
