#include "RepaintPacer.h"

#include <algorithm>
#include <utility>

#include <QThread>
#include <QTimer>
#include <QWidget>

RepaintPacer& RepaintPacer::Instance()
{
    // Outlives every surface, whichever application they belong to; it lives in the thread that
    // made the first surface, the GUI thread.
    static RepaintPacer pacer;
    return pacer;
}

void RepaintPacer::Request(QWidget* surface)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_dirty.begin(), m_dirty.end(), surface) == m_dirty.end()) {
            m_dirty.push_back(surface);
        }
        wake = !std::exchange(m_scheduled, true);
    }
    if (wake) {
        // The queued event owns the call object Qt allocates; the analyzer cannot see that
        // hand-over.
        QMetaObject::invokeMethod(  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
            this, &RepaintPacer::Schedule, Qt::QueuedConnection);
    }
}

void RepaintPacer::Forget(QWidget* surface)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dirty.erase(std::remove(m_dirty.begin(), m_dirty.end(), surface), m_dirty.end());
}

void RepaintPacer::Schedule()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const qint64 early =
        m_sinceLastPass.isValid() ? kPassIntervalMs - m_sinceLastPass.elapsed() : 0;
    if (early > 0) {
        QTimer::singleShot(static_cast<int>(early), Qt::PreciseTimer, this, &RepaintPacer::Pass);
    } else {
        Pass();
    }
}

void RepaintPacer::Pass()
{
    std::vector<QWidget*> dirty;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dirty.swap(m_dirty);
        m_scheduled = false;
    }
    m_sinceLastPass.start();
    // Qt paints every widget marked here in one pass over their window.
    for (QWidget* surface : dirty) {
        surface->update();
    }
}
