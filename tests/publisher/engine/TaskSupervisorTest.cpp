// The end of a task's thread as the supervisor sees it, with a thread of the test's own that a
// latch holds inside its emission of `finished`.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include "EngineTestKit.h"
#include "engine/CThread.h"
#include "engine/TaskSupervisor.h"

using namespace enginetest;

namespace {

// Holds whoever calls Hold until Release; says whether it was holding someone then.
class Latch {
public:
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        m_held = false;
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_held; });
    }
    bool Release()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const bool wasHolding = m_held && !m_released;
        m_released = true;
        m_changed.notify_all();
        return wasHolding;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

// What became of a task thread's object.
struct Fate {
    bool deleted = false;
    bool deletedInsideEnd = false;
};

// Its run returns once its gate opens, asked to end or not. Its destruction lets a thread held in
// its end go, so that a deletion that comes too early is noted, not a deadlock.
class GatedTaskThread : public CThread {
public:
    GatedTaskThread(Latch& mayReturn, Latch& endHold, Fate& fate)
        : m_mayReturn(&mayReturn), m_endHold(endHold), m_fate(fate)
    {
    }
    ~GatedTaskThread() override
    {
        m_fate.deleted = true;
        m_fate.deletedInsideEnd = m_endHold.Release();
        m_mayReturn->Release();
        FinishRun();
    }
    bool SetTask(QString name, QString src, QString url, int type, int id) override
    {
        StoreValues(name, src, url, type, id);
        BeginPublishing();
        return true;
    }
    bool StopTask(int id, bool remove) override { return RequestStop(id, remove); }
    // For a thread that is not running: its next run returns once `mayReturn` opens.
    void GateNextRun(Latch& mayReturn) { m_mayReturn = &mayReturn; }

protected:
    void run() override
    {
        const RunScope scope(*this);
        m_mayReturn->Hold();
    }

private:
    Latch* m_mayReturn;
    Latch& m_endHold;
    Fate& m_fate;
};

// The thread's end has been posted once it has finished: the supervisor hears of it in the next
// pass of the event loop.
bool FinishedAndHeard(QThread& thread)
{
    if (!thread.wait(QDeadlineTimer(std::chrono::seconds(60))))
        return false;
    QCoreApplication::processEvents();
    return true;
}

// A removed task's thread object is deleted only once its thread has left its emission of
// `finished`: whether the supervisor was listening for the end before the thread got there (it
// was asked to end while running), or the thread was inside its end when it was removed.
TEST(TaskSupervisorTest, RemovedTaskIsDeletedOnlyOnceItsThreadHasLeftItsEndSignal)
{
    EnsureApp();
    const struct {
        const char* what;
        bool removedWhileRunning;
    } cases[] = {
        {"removed while running", true},
        {"removed inside its end", false},
    };
    for (const auto& c : cases) {
        Latch mayReturn;
        Latch endHold;
        Fate fate;
        GatedTaskThread* thread = nullptr;
        TaskSupervisor tasks(
            [&](int) { return thread = new GatedTaskThread(mayReturn, endHold, fate); }, [] {});
        TaskSupervisor::TaskSource source;
        source.kind = mediaprobe::FILE_ITEM_NET_STREAM;
        tasks.Start(1, source);
        ASSERT_NE(thread, nullptr) << c.what;
        ASSERT_TRUE(thread->isRunning()) << c.what;
        if (c.removedWhileRunning)
            tasks.Remove(1);
        // After the supervisor's own connections: the thread is held once they have all run.
        QObject::connect(
            thread, &QThread::finished, thread, [&endHold] { endHold.Hold(); },
            Qt::DirectConnection);
        mayReturn.Release();
        ASSERT_TRUE(endHold.WaitHeld()) << c.what;
        if (!c.removedWhileRunning)
            tasks.Remove(1);
        // Whatever the thread has posted so far is delivered.
        QCoreApplication::processEvents();
        EXPECT_FALSE(fate.deleted) << c.what;
        EXPECT_EQ(tasks.TaskCount(mediaprobe::FILE_ITEM_NET_STREAM), 1) << c.what;

        endHold.Release();
        ASSERT_TRUE(FinishedAndHeard(*thread)) << c.what;
        EXPECT_TRUE(fate.deleted) << c.what;
        EXPECT_FALSE(fate.deletedInsideEnd) << c.what;
        EXPECT_EQ(tasks.TaskCount(mediaprobe::FILE_ITEM_NET_STREAM), 0) << c.what;
    }
}

// A thread whose run has returned and that is started again (a resume) has not ended while its new
// run goes on, and tells its end once more when that run ends.
TEST(TaskSupervisorTest, ThreadStartedAgainHasNotEndedWhileItRuns)
{
    EnsureApp();
    Latch firstRun;
    Latch secondRun;
    Latch endHold;
    Fate fate;
    GatedTaskThread thread(firstRun, endHold, fate);
    QSignalSpy ended(&thread, &CThread::SigEnded);
    ASSERT_TRUE(thread.SetTask("task", "source", "url", mediaprobe::RVH_PUBLISH_HLS, 1));
    firstRun.Release();
    ASSERT_TRUE(FinishedAndHeard(thread));
    ASSERT_EQ(ended.count(), 1);
    ASSERT_TRUE(thread.HasEnded());

    thread.GateNextRun(secondRun);
    ASSERT_TRUE(thread.SetTask(QString(), QString(), QString(), mediaprobe::RVH_PUBLISH_HLS, 1));
    ASSERT_TRUE(secondRun.WaitHeld());
    EXPECT_FALSE(thread.HasEnded());
    QCoreApplication::processEvents();
    EXPECT_EQ(ended.count(), 1);

    secondRun.Release();
    ASSERT_TRUE(FinishedAndHeard(thread));
    EXPECT_EQ(ended.count(), 2);
    EXPECT_TRUE(thread.HasEnded());
}

}  // namespace
