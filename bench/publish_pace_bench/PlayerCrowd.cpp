/*
 * Spawns a number of ffmpeg processes that pull one URL and keeps their pids, so that Playing can
 * reap those that ended and the destructor can stop the rest.
 */
#include "PlayerCrowd.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace bench {

PlayerCrowd::PlayerCrowd(const std::string& url, int players)
{
    const char* argv[] = {"ffmpeg", "-nostdin", "-loglevel", "quiet", "-rtsp_transport",
                          "udp",    "-i",       url.c_str(), "-map",  "0:v",
                          "-c",     "copy",     "-f",        "null",  "-",
                          nullptr};
    for (int i = 0; i < players; ++i) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
            m_pids.push_back(pid);
    }
}

PlayerCrowd::~PlayerCrowd()
{
    // Signals every player before waiting for the first, so that they shut down side by side.
    for (int pid : m_pids) {
        if (pid > 0)
            kill(pid, SIGTERM);
    }
    for (int pid : m_pids) {
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
}

int PlayerCrowd::Playing()
{
    int playing = 0;
    for (int& pid : m_pids) {
        // With WNOHANG, waitpid returns 0 while the child still runs.
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) != 0)
            pid = -1;  // ended and reaped: never signalled again
        playing += pid > 0 ? 1 : 0;
    }
    return playing;
}

}  // namespace bench
