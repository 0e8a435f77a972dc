/*
 * Emits row indices at a steady pace until the count or the stop flag ends the run.
 */
#include "BatchAddThread.h"

BatchAddThread::~BatchAddThread()
{
    Stop();
}

bool BatchAddThread::Start()
{
    m_bStop = false;
    if (isRunning()) {
        return true;
    }
    start(QThread::InheritPriority);
    return false;
}

void BatchAddThread::Stop()
{
    m_bStop = true;
    wait();
}

void BatchAddThread::run()
{
    // A count of 2 emits 0, 1 and 2.
    for (int32_t i = -1; !m_bStop && i < m_nCount;) {
        ++i;
        emit SigLoadIndex(i);
        msleep(20);
    }
}
