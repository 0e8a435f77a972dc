// The play area over the real playback layer on generated recordings that carry recorder time:
// synchronized playback of two recordings (joining the group, the list in window order, seeking by
// fraction, a recording past its end dropped, the end of the run), and a 16-window area driven
// through open, play, sync, seek, stop and close.
#include <algorithm>
#include <cstdlib>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "CPlayHelper.h"
#include "CPlayWnd.h"
#include "OpenInfo.h"
#include "StampedClip.h"
#include "StepLatch.h"
#include "TestEnv.h"
#include "VideoSurfaceLabel.h"

namespace {

// Generous: a machine running several times the work of its cores may play the recordings at a
// third of their pace.
constexpr int kWaitMs = 60000;
// How far a window's recorder time may be from the seek target: the picture shown after a seek is
// the target's, but a playing window moves on while the test looks.
constexpr uint64_t kSeekToleranceMs = 1500;

QString FixturePath(const char* name)
{
    return QString::fromStdString(testenv::Fixture(name));
}

QTemporaryDir& StampedDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Copies of a generated clip with a container creation time, the recorder time of such files:
// four seconds each, the late one starting two seconds after the early one.
const char* const kEarly = "early.mp4";
const char* const kLate = "late.mp4";
// 24 seconds each, the late one starting five seconds after the early one: long enough that the
// windows still play through the watches below on a loaded machine.
const char* const kLongEarly = "long_early.mp4";
const char* const kLongLate = "long_late.mp4";
// Four seconds, starting four seconds after the early one ends.
const char* const kAfterGap = "after_gap.mp4";
// How far apart two windows in step may show recorder time: a few pictures of 40 ms, read one
// window after the other.
constexpr uint64_t kInStepMs = 120;
constexpr uint64_t kPictureMs = 40;
// How much of the recordings two windows in step are watched over, and with how many samples.
constexpr uint64_t kWatchMs = 3000;
constexpr int kSamples = 30;

uint64_t Distance(uint64_t a, uint64_t b)
{
    return a > b ? a - b : b - a;
}

// A stamped copy by name, else a generated fixture.
QString MediaPath(const char* name)
{
    const QString stamped = StampedDir().filePath(name);
    return QFileInfo::exists(stamped) ? stamped : FixturePath(name);
}

struct Area {
    Area()
    {
        area = new CDlgShow(&main);
        area->SetMainWnd(&main);
        area->resize(640, 480);
    }

    // Opens a recording in window i and waits until it plays.
    bool Play(int i, const char* name)
    {
        OpenInfo info;
        info.nMediaType = 1;
        info.strPath = MediaPath(name);
        return area->OpenInWnd(i, &info) &&
               QTest::qWaitFor([&] { return area->GetWndPlayState(i) == CPlayWnd::STATE_PLAYING; },
                               kWaitMs);
    }

    // Four windows, the two recordings playing in the first two.
    bool PlayPair(const char* first, const char* second)
    {
        return area->SetPlayWndNum(4) && Play(0, first) && Play(1, second);
    }

    // The fraction of the area's time scale at `t`.
    double FractionAt(const KNTR4_SYSTEM_TIME& t) const
    {
        std::vector<SyncWndInfo> list;
        FILE_INFO_SYNC r1{};
        FILE_INFO_SYNC r2{};
        area->GetSyncPlayInfo(list, &r1, &r2);
        KNTR4_SYSTEM_TIME begin = r1.stBeginTime;
        begin.dwHour = begin.dwMin = begin.dwSec = begin.dwMs = 0;
        KNTR4_SYSTEM_TIME end = r2.stEndTime;
        end.dwHour = 23;
        end.dwMin = 59;
        end.dwSec = 59;
        end.dwMs = 0;
        double fraction = -1;
        CPlayHelper::GetPrecentByGlobalTime(&t, fraction, &begin, &end);
        return fraction;
    }

    uint64_t WndStamp(int i) const
    {
        KNTR4_SYSTEM_TIME now{};
        return area->GetPlayWnd(i)->GetCurGlobalTime(&now) ? CPlayHelper::GetGlobalTimeStamp(&now)
                                                           : 0;
    }

    // Watches the first two windows while both play, over kWatchMs of the recordings and kSamples
    // samples at least, however seldom a loaded machine lets the test look: their recorder times
    // stay in step. A sample reads the first window before and after the second and counts only
    // when the first moved on by a picture at most between them, so that a test thread held
    // between two reads is not taken for windows apart. A loaded machine may hold a window's play
    // thread back now and then, and the window then catches up a picture at a time (from 0.4 s
    // behind, seen on a machine running four times the work of its cores), so one sample in four
    // may lag by more, though never by a second.
    void ExpectInStep() const
    {
        QElapsedTimer watch;
        watch.start();
        const uint64_t from = WndStamp(0);
        int samples = 0;
        int inStep = 0;
        uint64_t worst = 0;
        uint64_t reached = from;
        QString worstAt;
        while ((samples < kSamples || reached < from + kWatchMs) && watch.elapsed() < kWaitMs &&
               area->GetWndPlayState(0) == 1 && area->GetWndPlayState(1) == 1) {
            const uint64_t before = WndStamp(0);
            const uint64_t other = WndStamp(1);
            const uint64_t after = WndStamp(0);
            reached = std::max(reached, after);
            QTest::qWait(20);
            if (Distance(before, after) > kPictureMs)
                continue;
            const uint64_t apart = std::min(Distance(before, other), Distance(after, other));
            if (apart > worst)
                worstAt = QString("the first at %1 to %2 ms, the second at %3 ms, %4 ms in")
                              .arg(before - from)
                              .arg(after - from)
                              .arg(static_cast<int64_t>(other - from))
                              .arg(watch.elapsed());
            worst = std::max(worst, apart);
            inStep += apart <= kInStepMs ? 1 : 0;
            ++samples;
        }
        QVERIFY2(samples >= kSamples && reached >= from + kWatchMs,
                 qPrintable(QString("%1 samples over %2 ms of the recordings in %3 ms")
                                .arg(samples)
                                .arg(reached - from)
                                .arg(watch.elapsed())));
        QVERIFY2(inStep * 4 >= samples * 3,
                 qPrintable(QString("%1 of %2 in step, %3 ms apart at worst, %4")
                                .arg(inStep)
                                .arg(samples)
                                .arg(worst)
                                .arg(worstAt)));
        QVERIFY2(worst < 1000, qPrintable(QString("%1 ms apart, %2").arg(worst).arg(worstAt)));
    }

    CMirovoDlg main;
    CDlgShow* area;
};

KNTR4_SYSTEM_TIME Plus(const KNTR4_SYSTEM_TIME& t, int ms)
{
    KNTR4_SYSTEM_TIME out{};
    double fraction = 0;
    KNTR4_SYSTEM_TIME day0 = t;
    day0.dwHour = day0.dwMin = day0.dwSec = day0.dwMs = 0;
    KNTR4_SYSTEM_TIME day1 = day0;
    day1.dwHour = 23;
    CPlayHelper::GetPrecentByGlobalTime(&t, fraction, &day0, &day1);
    const double span = 23.0 * 3600 * 1000;
    CPlayHelper::GetGlobalTimeByPrecent(fraction + ms / span, &out, &day0, &day1);
    return out;
}

// The recorder time stamp at which a stamped copy begins.
uint64_t BeginStamp(const char* name)
{
    FILE_INFO_SYNC range{};
    return CPlayHelper::GetFileGlobalTimeRange(StampedDir().filePath(name), &range)
               ? CPlayHelper::GetGlobalTimeStamp(&range.stBeginTime)
               : 0;
}

}  // namespace

class PlayAreaSyncTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void twoRecordingsPlayInStep();
    void laterRecordingWaitsForTheCommonTime();
    void lateFirstPictureHoldsNoOtherWindowStill();
    void waitingWindowShowsNothingFromBeforeTheStart();
    void recordingAfterAGapWaitsForTheClock();
    void seekPastOneRecordingsEndDropsIt();
    void sixteenWindowsThroughOpenPlaySyncSeekClose();
    void controlsAroundAGapReachTheWaitingWindow_data();
    void controlsAroundAGapReachTheWaitingWindow();
    void pauseInAGapHoldsTheWaitingWindow();

private:
    FILE_INFO_SYNC m_early{};
    FILE_INFO_SYNC m_late{};
};

void PlayAreaSyncTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
    QVERIFY(testenv::StampedCopy(StampedDir().filePath(kEarly), "2024-03-04T05:06:07.000000Z"));
    QVERIFY(testenv::StampedCopy(StampedDir().filePath(kLate), "2024-03-04T05:06:09.000000Z"));
    QVERIFY(
        testenv::StampedCopy(StampedDir().filePath(kLongEarly), "2024-03-04T05:06:07.000000Z", 6));
    QVERIFY(
        testenv::StampedCopy(StampedDir().filePath(kLongLate), "2024-03-04T05:06:12.000000Z", 6));
    QVERIFY(testenv::StampedCopy(StampedDir().filePath(kAfterGap), "2024-03-04T05:06:15.000000Z"));
    QVERIFY(CPlayHelper::GetFileGlobalTimeRange(StampedDir().filePath(kEarly), &m_early));
    QVERIFY(CPlayHelper::GetFileGlobalTimeRange(StampedDir().filePath(kLate), &m_late));
    // The test relies on two recordings that overlap and end apart.
    QVERIFY(CPlayHelper::IsOneTimeEarly(&m_early.stEndTime, &m_late.stEndTime));
    QVERIFY(CPlayHelper::IsOneTimeEarly(&m_late.stBeginTime, &m_early.stEndTime));
}

void PlayAreaSyncTest::twoRecordingsPlayInStep()
{
    Area a;
    QVERIFY(a.area->SetPlayWndNum(4));
    QVERIFY(a.Play(0, kEarly));
    OpenInfo opened;
    opened.nMediaType = 1;
    opened.strPath = FixturePath("h264.ps");
    QVERIFY(a.area->GetPlayWnd(1)->Open(&opened));  // opened only: stays out of it
    QVERIFY(a.Play(2, kLate));
    QVERIFY(a.Play(3, "h264.ts"));
    QVERIFY(a.area->StopWnd(3));  // stopped: closed by the start
    QSignalSpy ends(a.area, &CDlgShow::Sig_FileEnd);

    QVERIFY(a.area->StartSyncPlay());
    QVERIFY(a.area->IsSyncPlay());
    std::vector<SyncWndInfo> list;
    FILE_INFO_SYNC r1{};
    FILE_INFO_SYNC r2{};
    QVERIFY(a.area->GetSyncPlayInfo(list, &r1, &r2));
    QCOMPARE(list.size(), size_t(2));
    QCOMPARE(list[0].nWndIndex, 0);
    QCOMPARE(list[1].nWndIndex, 2);
    QCOMPARE(list[0].strFilePath, StampedDir().filePath(kEarly));
    QCOMPARE(list[0].lPort, long(a.area->GetPlayWnd(0)->GetPort()));
    QCOMPARE(list[1].nBeginStamp, CPlayHelper::GetGlobalTimeStamp(&m_late.stBeginTime));
    QCOMPARE(list[1].nEndStamp, CPlayHelper::GetGlobalTimeStamp(&m_late.stEndTime));
    QCOMPARE(CPlayHelper::GetGlobalTimeStamp(&r2.stEndTime), list[1].nEndStamp);
    for (int i : {0, 2})
        QVERIFY(a.area->GetPlayWnd(i)->IsSyncGroup());
    QVERIFY(a.area->IsSyncWndActive(0));
    QCOMPARE(a.area->GetWndPlayState(0), 1);
    // The later recording waits at its begin, then joins when the common time reaches it.
    QTRY_VERIFY_WITH_TIMEOUT(a.area->IsSyncWndActive(2) && a.area->GetWndPlayState(2) == 1,
                             kWaitMs);
    QCOMPARE(a.area->GetWndPlayState(1), 4);
    QVERIFY(!a.area->GetPlayWnd(1)->IsSyncGroup());
    QCOMPARE(a.area->GetWndPlayState(3), 0);
    QCOMPARE(a.area->GetPlayState(), 1);

    // Single-window commands are refused while the area plays in step.
    QVERIFY(!a.area->FrameForward());
    QVERIFY(!a.area->SetTimePos(1));
    QVERIFY(!a.area->PlayWnd(1));
    QVERIFY(!a.area->StopWnd(0));
    QVERIFY(!a.area->BackPlay(true));
    QVERIFY(!a.area->OpenInWnd(1, &opened));
    QCOMPARE(a.area->GetWndPlayState(1), 4);

    // The position is the earliest among the windows, on the area's scale.
    double fraction = 0;
    KNTR4_SYSTEM_TIME now{};
    QTRY_VERIFY_WITH_TIMEOUT(a.area->GetSyncPlayPrecent(&fraction, &now) && fraction < 1.0,
                             kWaitMs);
    QVERIFY(fraction >= a.FractionAt(r1.stBeginTime));
    QVERIFY(fraction <= a.FractionAt(r2.stEndTime));

    // A seek by fraction moves both windows to the same recorder time.
    const KNTR4_SYSTEM_TIME target = Plus(m_late.stBeginTime, 1000);
    QVERIFY(a.area->SetSyncPlayPrecent(a.FractionAt(target)));
    const uint64_t want = CPlayHelper::GetGlobalTimeStamp(&target);
    QCOMPARE(a.area->GetPlayState(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(a.area->IsSyncWndActive(0) && a.area->IsSyncWndActive(2) &&
                                 Distance(a.WndStamp(0), want) < kSeekToleranceMs &&
                                 Distance(a.WndStamp(2), want) < kSeekToleranceMs,
                             kWaitMs);

    // Both run out: the ends are not relayed, and the position is the end of the scale's range.
    QTRY_VERIFY_WITH_TIMEOUT(!a.area->IsSyncWndActive(0) && !a.area->IsSyncWndActive(2), kWaitMs);
    QCOMPARE(ends.count(), 0);
    QVERIFY(a.area->GetSyncPlayPrecent(&fraction, &now));
    QCOMPARE(CPlayHelper::GetGlobalTimeStamp(&now), CPlayHelper::GetGlobalTimeStamp(&r2.stEndTime));
    QCOMPARE(fraction, a.FractionAt(r2.stEndTime));

    // Off again: each window leaves the group; the list stays for the panels.
    QVERIFY(a.area->StartSyncPlay());
    QVERIFY(!a.area->IsSyncPlay());
    QVERIFY(!a.area->GetPlayWnd(0)->IsSyncGroup());
    QVERIFY(!a.area->GetPlayWnd(2)->IsSyncGroup());
    list.clear();
    QVERIFY(a.area->GetSyncPlayInfo(list, &r1, &r2));
    QCOMPARE(list.size(), size_t(2));
}

void PlayAreaSyncTest::laterRecordingWaitsForTheCommonTime()
{
    // Taken by the players that synchronized play opens anew.
    kinetra_test::StepLatch seeks(kinetra_test::StepLatch::Holds::Seeks);
    Area a;
    QVERIFY(a.PlayPair(kLongEarly, kLongLate));
    const uint64_t lateBegin = BeginStamp(kLongLate);

    QElapsedTimer sinceStart;
    sinceStart.start();
    QVERIFY(a.area->StartSyncPlay());
    // Once the later recording plays, both windows show the same recorder time.
    QTRY_VERIFY_WITH_TIMEOUT(a.area->GetWndPlayState(1) == 1 && a.WndStamp(1) > lateBegin + 1000,
                             kWaitMs);
    a.ExpectInStep();
    if (QTest::currentTestFailed())
        return;
    // The early recording played its first five seconds rather than skipping them.
    QVERIFY(sinceStart.elapsed() >= 5000);

    // A seek before the later recording's begin sends it back to wait; it joins in step again.
    // While the seeks are under way (held here), the area plays on at the seek's time, and no
    // window plays on from where it was: one that did would set the pace from an old picture.
    FILE_INFO_SYNC early{};
    QVERIFY(CPlayHelper::GetFileGlobalTimeRange(StampedDir().filePath(kLongEarly), &early));
    const KNTR4_SYSTEM_TIME target = Plus(early.stBeginTime, 2000);
    seeks.Hold(true);
    QVERIFY(a.area->SetSyncPlayPrecent(a.FractionAt(target)));
    QTRY_COMPARE_WITH_TIMEOUT(seeks.Waiting(), 2, kWaitMs);
    QCOMPARE(a.area->GetPlayState(), 1);
    for (int i : {0, 1})
        QCOMPARE(a.area->GetWndPlayState(i), 2);
    double fraction = 0;
    KNTR4_SYSTEM_TIME now{};
    QVERIFY(a.area->GetSyncPlayPrecent(&fraction, &now));
    QVERIFY(Distance(CPlayHelper::GetGlobalTimeStamp(&now), CPlayHelper::GetGlobalTimeStamp(&target)) <
            kSeekToleranceMs);
    seeks.Hold(false);
    QTRY_VERIFY_WITH_TIMEOUT(a.area->GetWndPlayState(0) == 1, kWaitMs);
    QVERIFY(!a.area->IsSyncWndActive(1));
    QTRY_VERIFY_WITH_TIMEOUT(a.area->GetWndPlayState(1) == 1 && a.WndStamp(1) > lateBegin + 500,
                             kWaitMs);
    a.ExpectInStep();
}

// The later window joins when the common time reaches its begin, but its first picture comes
// seconds late, as a busy decoder delivers it (held here). The earlier window plays on meanwhile
// and does not stand still once that picture comes (the group's pace once started again from the
// late picture, and every window ahead of it waited for it to catch up): the late one shows its
// pictures at once until it is in step again.
void PlayAreaSyncTest::lateFirstPictureHoldsNoOtherWindowStill()
{
    kinetra_test::StepLatch restarts(kinetra_test::StepLatch::Holds::Restarts);
    Area a;
    QVERIFY(a.PlayPair(kLongEarly, kLongLate));
    const uint64_t lateBegin = BeginStamp(kLongLate);
    QVERIFY(a.area->StartSyncPlay());
    QTRY_VERIFY_WITH_TIMEOUT(a.WndStamp(0) > BeginStamp(kLongEarly), kWaitMs);
    restarts.Hold(true);
    // Still before the later begin once held: the later window joins only after this.
    QVERIFY(a.WndStamp(0) < lateBegin);
    QTRY_COMPARE_WITH_TIMEOUT(restarts.Waiting(), 1, kWaitMs);
    QVERIFY(a.area->IsSyncWndActive(1));
    QTRY_VERIFY_WITH_TIMEOUT(a.WndStamp(0) > lateBegin + 6000, kWaitMs);
    const uint64_t held = a.WndStamp(0);
    QElapsedTimer sinceLetGo;
    sinceLetGo.start();
    restarts.Hold(false);

    // Standing still, the earlier window would move on only once the later one had played from
    // its begin to here at its pace: as long as the later one was held.
    QTRY_VERIFY_WITH_TIMEOUT(a.WndStamp(0) > held + kInStepMs, kWaitMs);
    const qint64 movedOnMs = sinceLetGo.elapsed();
    QVERIFY2(movedOnMs < static_cast<qint64>(held - lateBegin),
             qPrintable(QString("moved on %1 ms after the later window's first picture came, "
                                "held for %2 ms of recording")
                            .arg(movedOnMs)
                            .arg(held - lateBegin)));
    // The later window caught up, showing its pictures at once, and the two play in step.
    QTRY_VERIFY_WITH_TIMEOUT(
        a.WndStamp(1) > held && Distance(a.WndStamp(0), a.WndStamp(1)) <= kInStepMs, kWaitMs);
    a.ExpectInStep();
}

// A window whose recording begins later waits for the common time showing black or its own first
// picture, never the picture it showed when synchronized play began (on the old order it kept it
// until its time came).
void PlayAreaSyncTest::waitingWindowShowsNothingFromBeforeTheStart()
{
    Area a;
    QVERIFY(a.PlayPair(kLongEarly, kLongLate));
    const auto* surface = a.area->GetPlayWnd(1)->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    QVERIFY(surface != nullptr);
    const uint64_t lateBegin = BeginStamp(kLongLate);
    QTRY_VERIFY_WITH_TIMEOUT(a.WndStamp(1) > lateBegin + 1000, kWaitMs);
    // Paused, so that the picture shown stands still until synchronized play begins.
    for (int i : {0, 1})
        QVERIFY(a.area->GetPlayWnd(i)->Pause());
    const QImage before = surface->CurrentFrame();
    QVERIFY(!before.isNull());
    QVERIFY(a.area->StartSyncPlay());
    QVERIFY(!a.area->IsSyncWndActive(1));
    QVERIFY(surface->CurrentFrame() != before);
}

void PlayAreaSyncTest::recordingAfterAGapWaitsForTheClock()
{
    Area a;
    QVERIFY(a.PlayPair(kEarly, kAfterGap));
    const uint64_t afterBegin = BeginStamp(kAfterGap);
    const uint64_t earlyEnd = CPlayHelper::GetGlobalTimeStamp(&m_early.stEndTime);

    QElapsedTimer sinceStart;
    sinceStart.start();
    QVERIFY(a.area->StartSyncPlay());
    QTRY_VERIFY_WITH_TIMEOUT(!a.area->IsSyncWndActive(0), kWaitMs);
    if (!a.area->IsSyncWndActive(1)) {
        // In the gap the position is the common time, on its way to the waiting recording.
        double fraction = 0;
        KNTR4_SYSTEM_TIME now{};
        QVERIFY(a.area->GetSyncPlayPrecent(&fraction, &now));
        const uint64_t at = CPlayHelper::GetGlobalTimeStamp(&now);
        QVERIFY2(
            at + kSeekToleranceMs >= earlyEnd && at <= afterBegin,
            qPrintable(QString("position %1, gap %2 to %3").arg(at).arg(earlyEnd).arg(afterBegin)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(a.area->IsSyncWndActive(1) && a.area->GetWndPlayState(1) == 1,
                             kWaitMs);
    // It started when the clock reached its begin, eight seconds after the early one's.
    QVERIFY(sinceStart.elapsed() >= 7000);
}

void PlayAreaSyncTest::seekPastOneRecordingsEndDropsIt()
{
    Area a;
    QVERIFY(a.PlayPair(kEarly, kLate));
    QVERIFY(a.area->StartSyncPlay());
    QVERIFY(a.area->PausePlay());
    QCOMPARE(a.area->GetPlayState(), 2);

    // Not after the first begin, or not before the last end: refused, nothing moves.
    QVERIFY(!a.area->SetSyncPlayPrecent(0.0));
    QVERIFY(!a.area->SetSyncPlayPrecent(a.FractionAt(m_early.stBeginTime)));
    QVERIFY(!a.area->SetSyncPlayPrecent(a.FractionAt(m_late.stEndTime)));
    QVERIFY(!a.area->SetSyncPlayPrecent(1.5));

    // Between the two ends: the early recording goes to its end and leaves the set.
    const KNTR4_SYSTEM_TIME target = Plus(m_early.stEndTime, 100);
    QVERIFY(CPlayHelper::IsOneTimeEarly(&target, &m_late.stEndTime));
    QVERIFY(a.area->SetSyncPlayPrecent(a.FractionAt(target)));
    QVERIFY(!a.area->IsSyncWndActive(0));
    QCOMPARE(a.area->GetPlayState(), 2);  // paused before, paused after
    const uint64_t want = CPlayHelper::GetGlobalTimeStamp(&target);
    QTRY_VERIFY_WITH_TIMEOUT(Distance(a.WndStamp(1), want) < kSeekToleranceMs, kWaitMs);
    double fraction = 0;
    KNTR4_SYSTEM_TIME now{};
    QVERIFY(a.area->GetSyncPlayPrecent(&fraction, &now));
    QVERIFY(Distance(CPlayHelper::GetGlobalTimeStamp(&now), want) < kSeekToleranceMs);
    // Played, the later recording goes on alone.
    QVERIFY(a.area->PlayOrPause());
    QTRY_VERIFY_WITH_TIMEOUT(a.area->IsSyncWndActive(1) && a.area->GetWndPlayState(1) == 1,
                             kWaitMs);
    QVERIFY(!a.area->IsSyncWndActive(0));
    QVERIFY(a.area->PausePlay());

    // Back before its end, and exactly on the later recording's begin: both are in the set again.
    for (const KNTR4_SYSTEM_TIME& back : {Plus(m_late.stBeginTime, 500), m_late.stBeginTime}) {
        QVERIFY(a.area->SetSyncPlayPrecent(a.FractionAt(back)));
        QVERIFY(a.area->PlayOrPause());
        for (int i : {0, 1})
            QTRY_VERIFY_WITH_TIMEOUT(
                a.area->IsSyncWndActive(i) && a.area->GetWndPlayState(i) == 1, kWaitMs);
        QVERIFY(a.area->PausePlay());
    }
}

void PlayAreaSyncTest::sixteenWindowsThroughOpenPlaySyncSeekClose()
{
    Area a;
    a.area->resize(1280, 720);
    QVERIFY(a.area->SetPlayWndNum(16));
    for (int i = 0; i < CDlgShow::kMaxPlayWnd; ++i)
        QVERIFY(a.Play(i, i % 2 == 0 ? kEarly : kLate));
    for (int i = 0; i < CDlgShow::kMaxPlayWnd; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(
            a.area->GetPlayWnd(i)->GetPlayedTimeEx() > 0 || a.area->GetWndPlayState(i) == 1,
            kWaitMs);

    QVERIFY(a.area->StartSyncPlay());
    std::vector<SyncWndInfo> list;
    FILE_INFO_SYNC r1{};
    FILE_INFO_SYNC r2{};
    QVERIFY(a.area->GetSyncPlayInfo(list, &r1, &r2));
    QCOMPARE(list.size(), size_t(CDlgShow::kMaxPlayWnd));
    for (int i = 0; i < CDlgShow::kMaxPlayWnd; ++i) {
        QCOMPARE(list[i].nWndIndex, i);
        QVERIFY(a.area->GetPlayWnd(i)->IsSyncGroup());
    }
    QCOMPARE(a.area->GetPlayState(), 1);

    const KNTR4_SYSTEM_TIME target = Plus(m_late.stBeginTime, 800);
    QVERIFY(a.area->SetSyncPlayPrecent(a.FractionAt(target)));
    const uint64_t want = CPlayHelper::GetGlobalTimeStamp(&target);
    for (int i = 0; i < CDlgShow::kMaxPlayWnd; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(Distance(a.WndStamp(i), want) < kSeekToleranceMs, kWaitMs);
    double fraction = 0;
    KNTR4_SYSTEM_TIME now{};
    QVERIFY(a.area->GetSyncPlayPrecent(&fraction, &now));
    QVERIFY(fraction > a.FractionAt(r1.stBeginTime));

    QVERIFY(a.area->SyncStop());
    for (int i = 0; i < CDlgShow::kMaxPlayWnd; ++i)
        QCOMPARE(a.area->GetWndPlayState(i), 3);
    QVERIFY(a.area->IsSyncPlay());  // only a second start ends it
    QCOMPARE(a.area->GetPlayState(), 3);
    QVERIFY(a.area->Close());
    for (int i = 0; i < CDlgShow::kMaxPlayWnd; ++i)
        QCOMPARE(a.area->GetWndPlayState(i), 0);
    QVERIFY(a.area->StartSyncPlay());
    QVERIFY(!a.area->IsSyncPlay());
}

QTEST_MAIN(PlayAreaSyncTest)
#include "PlayAreaSyncTest.moc"

void PlayAreaSyncTest::controlsAroundAGapReachTheWaitingWindow_data()
{
    QTest::addColumn<bool>("fromEarlyEnd");  // the seek target counts from the early one's end,
    QTest::addColumn<int>("offsetMs");       // else from the later one's begin
    QTest::addColumn<bool>("playing");       // the area plays while it seeks
    QTest::addColumn<int>("speed");          // speed steps made before play
    QTest::newRow("paused, seek before the gap, play") << true << -300 << false << 0;
    QTest::newRow("paused, seek into the gap, play") << false << -600 << false << 0;
    QTest::newRow("playing, seek into the gap") << false << -600 << true << 0;
    QTest::newRow("paused, seek after the gap, play") << false << 1000 << false << 0;
    QTest::newRow("paused in the gap, faster, play") << false << -1500 << false << 1;
    QTest::newRow("playing in the gap, slower") << false << -300 << true << -1;
}

// Two recordings with a gap between them: whatever the area was told before, in or after the
// gap, play reaches the later recording, which then plays at the area's speed.
void PlayAreaSyncTest::controlsAroundAGapReachTheWaitingWindow()
{
    QFETCH(bool, fromEarlyEnd);
    QFETCH(int, offsetMs);
    QFETCH(bool, playing);
    QFETCH(int, speed);
    FILE_INFO_SYNC after{};
    QVERIFY(CPlayHelper::GetFileGlobalTimeRange(StampedDir().filePath(kAfterGap), &after));
    Area a;
    QVERIFY(a.PlayPair(kEarly, kAfterGap));
    QVERIFY(a.area->StartSyncPlay());
    if (!playing)
        QVERIFY(a.area->PausePlay());
    const KNTR4_SYSTEM_TIME target =
        Plus(fromEarlyEnd ? m_early.stEndTime : after.stBeginTime, offsetMs);
    QVERIFY(a.area->SetSyncPlayPrecent(a.FractionAt(target)));
    for (int i = 0; i < std::abs(speed); ++i)
        QVERIFY(speed > 0 ? a.area->Fast() : a.area->Slow());
    if (!playing) {
        QCOMPARE(a.area->GetPlayState(), 2);
        QVERIFY(a.area->PlayOrPause());
    }
    QCOMPARE(a.area->GetPlayState(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(a.area->IsSyncWndActive(1) && a.area->GetWndPlayState(1) == 1,
                             kWaitMs);
    QCOMPARE(a.area->GetPlayWnd(1)->GetPlaySpeed(), speed);
    const uint64_t begin = CPlayHelper::GetGlobalTimeStamp(&after.stBeginTime);
    QTRY_VERIFY_WITH_TIMEOUT(a.WndStamp(1) > begin, kWaitMs);
}

// Paused in the gap, the common time stands: the later recording does not start by itself, and
// starts once the area plays again.
void PlayAreaSyncTest::pauseInAGapHoldsTheWaitingWindow()
{
    FILE_INFO_SYNC after{};
    QVERIFY(CPlayHelper::GetFileGlobalTimeRange(StampedDir().filePath(kAfterGap), &after));
    Area a;
    QVERIFY(a.PlayPair(kEarly, kAfterGap));
    QVERIFY(a.area->StartSyncPlay());
    QVERIFY(a.area->SetSyncPlayPrecent(a.FractionAt(Plus(after.stBeginTime, -400))));
    QVERIFY(!a.area->IsSyncWndActive(1));
    QCOMPARE(a.area->GetPlayState(), 1);
    QVERIFY(a.area->PlayOrPause());
    QCOMPARE(a.area->GetPlayState(), 2);
    double paused = 0;
    KNTR4_SYSTEM_TIME at{};
    QVERIFY(a.area->GetSyncPlayPrecent(&paused, &at));
    // Well past the later begin on the wall clock, nothing has moved.
    QTest::qWait(1500);
    QVERIFY(!a.area->IsSyncWndActive(1));
    QCOMPARE(a.area->GetWndPlayState(1), 2);
    double still = 0;
    QVERIFY(a.area->GetSyncPlayPrecent(&still, &at));
    QCOMPARE(still, paused);
    QVERIFY(a.area->PlayOrPause());
    QTRY_VERIFY_WITH_TIMEOUT(a.area->IsSyncWndActive(1) && a.area->GetWndPlayState(1) == 1,
                             kWaitMs);
}
