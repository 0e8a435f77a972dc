// Runs a shell command of the test's own making and returns what it printed on standard output.
#pragma once

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testnet {

inline std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

// Runs `command` until `enough(output)` holds for what it has printed so far, then interrupts it
// (SIGINT) and returns all it printed, to its end. The command replaces the shell that starts it,
// so the interrupt reaches the command itself. A command that leads a process group of its own, as
// `timeout` does, has the group killed if it has not ended `graceSeconds` after the interrupt. One
// that never prints enough runs to its own end.
template <typename Enough>
std::string RunCommandUntil(const std::string& command, Enough enough, int graceSeconds = 10)
{
    std::string output;
    FILE* pipe = popen(("echo $$; exec " + command).c_str(), "r");
    if (pipe == nullptr)
        return output;
    pid_t pid = 0;
    bool interrupted = false;
    bool killed = false;
    char buffer[4096];
    pollfd readable{fileno(pipe), POLLIN, 0};
    for (;;) {
        if (poll(&readable, 1, interrupted && !killed ? graceSeconds * 1000 : -1) == 0) {
            kill(-pid, SIGKILL);
            killed = true;
            continue;
        }
        const ssize_t n = read(readable.fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
        if (pid == 0 && output.find('\n') != std::string::npos) {
            pid = static_cast<pid_t>(std::atol(output.c_str()));
            output.erase(0, output.find('\n') + 1);
        }
        if (pid > 0 && !interrupted && enough(output)) {
            kill(pid, SIGINT);
            interrupted = true;
        }
    }
    pclose(pipe);
    return output;
}

}  // namespace testnet
