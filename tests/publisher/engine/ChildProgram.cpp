/*
 * Forks and execs the helper programs of the tests, and learns from an X server which display it
 * took. StartDisplayServer builds on StartChild: the child gets a pipe's write end as its standard
 * output, and the parent polls the read end for the number. A pid from either goes to EndChild,
 * which reaps it.
 */
#include "ChildProgram.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "EndsWithTest.h"

namespace enginetest {

pid_t StartChild(std::vector<std::string> args, int outputFd, int closeFd)
{
    // These pointers refer to the strings in `args`, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    testenv::EndWithTest(test);
    if (outputFd >= 0)
        dup2(outputFd, 1);
    if (closeFd >= 0)
        close(closeFd);
    execvp(argv[0], argv.data());
    _exit(127);
}

pid_t StartDisplayServer(std::vector<std::string> args, std::string& name)
{
    name.clear();
    int out[2];
    if (pipe(out) != 0)
        return -1;
    args.insert(args.end(), {"-displayfd", "1"});
    const pid_t pid = StartChild(std::move(args), out[1], out[0]);
    // With the parent's copy closed, a server that exits gives end of file, so the loop need not
    // run to its deadline.
    close(out[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (pid > 0 && number.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd ready{out[0], POLLIN, 0};
        char bytes[16];
        if (poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t got = read(out[0], bytes, sizeof bytes);
        if (got <= 0)
            break;
        number.append(bytes, static_cast<std::size_t>(got));
    }
    close(out[0]);
    if (number.find('\n') != std::string::npos)
        name = ":" + number.substr(0, number.find('\n'));
    return pid;
}

void EndChild(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace enginetest
