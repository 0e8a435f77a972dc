/*
 * Each Request restarts one single-shot timer, so a burst of them posts a single heap return to
 * the pool.
 */
#include "FreedHeapReturn.h"

#include "HeapPolicy.h"
#include "OpenerPool.h"

FreedHeapReturn::FreedHeapReturn(OpenerPool& pool)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSettleMs);
    QObject::connect(&m_timer, &QTimer::timeout,
                     [&pool] { pool.Post([] { pendula::ReturnFreeHeap(); }, [] {}); });
}

void FreedHeapReturn::Request()
{
    m_timer.start();
}
