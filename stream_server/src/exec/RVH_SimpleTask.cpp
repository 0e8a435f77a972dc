/*
 * Wraps a function and its argument as a task that can free itself.
 */
#include "exec/RVH_SimpleTask.h"

namespace pelliton {

RVH_SimpleTask::RVH_SimpleTask(RVH_TaskFn function, void* argument, bool deleteAfterRun)
    : m_function(function), m_argument(argument), m_deleteAfterRun(deleteAfterRun)
{
}

void RVH_SimpleTask::run()
{
    if (m_function != nullptr)
        m_function(m_argument);
    // Must stay last, as no member may be used afterwards; such a task has to come from new.
    if (m_deleteAfterRun)
        delete this;
}

}  // namespace pelliton
