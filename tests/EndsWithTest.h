// A program a test starts ends with the test's process, however that ends: at the race detector's
// first report (which stops the process at once, with no destructor run), in a crash, or at
// ctest's kill at its time limit. Left running, a server such as Xvfb keeps ctest's output open
// and holds the whole run until the entry's time limit.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace testenv {

// In the child, between fork and exec; `test` is the test's process id, read before the fork.
// The kernel tells the child when the thread that forked it ends, so a test starts its programs
// on its main thread.
inline void EndWithTest(pid_t test)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The test ended before the line above took hold.
    if (getppid() != test)
        _exit(127);
}

}  // namespace testenv
