/*
 * Alternates a load measurement with a one-second pause on the worker thread; both wait on one
 * condition variable, so a stop can cut either short.
 */
#include "CPUDetectThread.h"

#include <chrono>

#include "CQmxSystemInfo.h"

namespace {

constexpr std::chrono::milliseconds kPause{1000};

}  // namespace

CPUDetectThread::CPUDetectThread(QObject* parent) : QThread(parent) {}

CPUDetectThread::~CPUDetectThread()
{
    StopDetect();
}

void CPUDetectThread::StartDetect()
{
    m_bStop = false;
    if (!isRunning()) {
        start(QThread::InheritPriority);
    }
}

void CPUDetectThread::StopDetect()
{
    {
        // The waiter tests the flag under this lock. Setting it without the lock could slip
        // between that test and the wait, and the wake would be lost.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    wait();
}

void CPUDetectThread::PauseUnlessStopped(std::chrono::milliseconds span)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, span, [this] { return m_bStop.load(); });
}

void CPUDetectThread::run()
{
    CQmxSystemInfo info;
    const CQmxSystemInfo::Pause samplePause = [this](uint32_t ms) {
        PauseUnlessStopped(std::chrono::milliseconds(ms));
    };
    while (!m_bStop) {
        const int usage = info.GetCPUUsage(samplePause);
        if (m_bStop) {
            break;  // a measurement cut short by the stop means nothing
        }
        m_nCPUUsage = usage;
        PauseUnlessStopped(kPause);
    }
}
