// A task that calls one function with one argument and, when asked, deletes itself after running.
#pragma once

#include "exec/RVH_Task.h"

namespace pelliton {

using RVH_TaskFn = void (*)(void* argument);

class RVH_SimpleTask : public RVH_Task {
public:
    RVH_SimpleTask(RVH_TaskFn function, void* argument, bool deleteAfterRun = true);
    void run() override;

private:
    RVH_TaskFn m_function;
    void* m_argument;
    bool m_deleteAfterRun;
};

}  // namespace pelliton
