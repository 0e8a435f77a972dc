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
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    wait();
}

void CPUDetectThread::run()
{
    CQmxSystemInfo info;
    while (!m_bStop) {
        m_nCPUUsage = info.GetCPUUsage();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait_for(lock, kPause, [this] { return m_bStop.load(); });
    }
}
