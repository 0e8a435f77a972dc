// Starts a program found on PATH as a child of the test, without Qt's process class, whose child
// shares the parent's memory in a way that the race detector cannot follow.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace enginetest {

// The child's id, or -1 when it could not be started; a program that cannot run exits with 127.
// It ends with the test's process (call from the test's main thread). Its standard output goes to
// `outputFd` when that is not -1; the child closes `closeFd` (the other end of that pipe) when it
// is not -1.
pid_t StartChild(std::vector<std::string> args, int outputFd = -1, int closeFd = -1);
// Starts an X server program with `args` and -displayfd; `name` becomes ":<n>" once the server
// takes clients (its keymap may be slow to compile on a loaded machine), empty when it did not.
pid_t StartDisplayServer(std::vector<std::string> args, std::string& name);
// Ends a started child and waits for it; nothing for -1. The id becomes -1.
void EndChild(pid_t& pid);

}  // namespace enginetest
