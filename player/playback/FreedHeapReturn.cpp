#include "FreedHeapReturn.h"

#include "HeapPolicy.h"

FreedHeapReturn::FreedHeapReturn()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSettleMs);
    QObject::connect(&m_timer, &QTimer::timeout, [] { pendula::ReturnFreeHeap(); });
}

void FreedHeapReturn::Request()
{
    m_timer.start();
}
