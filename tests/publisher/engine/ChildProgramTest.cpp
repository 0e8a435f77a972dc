// The programs a test starts (Xvfb, a camera, a player) end with the test's process, also when it
// ends at once with no destructor run, as the race detector ends it at its first report.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ChildProgram.h"

using namespace enginetest;

namespace {

// The kernel signals the child as the test's process goes: a bound of seconds is generous.
bool EndsWithin(pid_t child, std::chrono::seconds bound, int* status)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (waitpid(child, status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(ChildProgramTest, ProgramEndsWithTheTestThatStartedIt)
{
    // The orphaned program comes to this process, which can then wait for it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int ids[2];
    ASSERT_EQ(pipe(ids), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        // Ends once the program runs: the copy of `execed` that the program held closes at its
        // exec.
        int execed[2];
        if (pipe2(execed, O_CLOEXEC) != 0)
            _exit(1);
        const pid_t program = StartChild({"sleep", "600"});
        close(execed[1]);
        char none;
        const bool running = read(execed[0], &none, 1) == 0;
        const bool told = write(ids[1], &program, sizeof program) == sizeof program;
        _exit(running && told ? 66 : 1);
    }
    close(ids[1]);
    pid_t program = -1;
    const bool told = read(ids[0], &program, sizeof program) == sizeof program;
    close(ids[0]);
    waitpid(test, nullptr, 0);
    ASSERT_TRUE(told);
    ASSERT_GT(program, 0);
    int status = 0;
    const bool ended = EndsWithin(program, std::chrono::seconds(10), &status);
    if (!ended) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
