// Locating as a user does it in the main window, over the real layers: clicks on the progress bar
// and a recorder time land on the picture shown at that time, also where the frame rate changes
// within the file; steps back and seeks run beside the window, closing it gives the steps up at
// once, and the sound before a seek is not heard after it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTime>
#include <QTimer>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QtTest>

#include "BurnedNumber.h"
#include "CDlgShow.h"
#include "CLocateDlg.h"
#include "CMirovoDlg.h"
#include "CPlayWnd.h"
#include "CPlayerSetDlg.h"
#include "CPlaylist.h"
#include "CustomPlayerSlider.h"
#include "GuiStallWatch.h"
#include "MainWndCase.h"
#include "MainWndTestSupport.h"
#include "ModalDriver.h"
#include "PlayerSetInfo.h"
#include "StepLatch.h"
#include "VideoSurfaceLabel.h"
#include "WaitUntil.h"
#include "fixtures/GrowingFile.h"
#include "sound/SoundMixer.h"
#include "sound/SoundSink.h"

using mainwndtest::Fixture;
using mainwndtest::kWaitMs;

namespace {

// The variable-rate fixture: 400 pictures at 10 a second, then 500 at 25.
constexpr int kSlowPictures = 400;
constexpr int kSlowMs = 100;
constexpr int kFastMs = 40;

// The picture shown `ms` into the variable-rate fixture.
int VfrPictureAt(int64_t ms)
{
    const int64_t slowEnd = int64_t{kSlowPictures} * kSlowMs;
    return ms < slowEnd ? static_cast<int>(ms / kSlowMs)
                        : kSlowPictures + static_cast<int>((ms - slowEnd) / kFastMs);
}

// Presses the left button on `widget` at `pos`, as a click starts.
void Press(QWidget* widget, QPoint pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The main window's number of the shown picture, from its status line "n/total".
int StatusNumber(CMirovoDlg& main)
{
    return main.findChild<QLabel*>("m_pLabFrameIndex")->text().section('/', 0, 0).toInt();
}

// The number the shown picture carries in its top band (the fixtures count modulo 256).
int ShownBurnedNumber(CMirovoDlg& main)
{
    auto* surface = main.PlayArea()->GetPlayWnd(0)->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    return surface == nullptr ? -1 : kinetra_test::BurnedNumber(surface->CurrentFrame());
}

// Chooses locate mode `mode` (0 by time stamp, 1 by frame) in the settings dialog, as a user does.
void ChooseLocateMode(CMirovoDlg& main, int mode)
{
    ModalDriver driver([&](QDialog* dlg) {
        auto* settings = qobject_cast<CPlayerSetDlg*>(dlg);
        PlayerSetInfo info;
        QVERIFY(settings != nullptr && settings->GetPlayerSetInfo(&info));
        info.nPlayLocateMode = mode;
        QVERIFY(settings->SetPlayerSetInfo(&info));
        settings->On_OK();
    });
    QVERIFY(main.On_ShowPlaySettingDlg());
    QCOMPARE(main.Config().setting.PlayLocateMode, mode);
}

// Opens `path` in a single window and pauses on its first pictures once the index is built.
void OpenPaused(CMirovoDlg& main, const QString& path)
{
    main.PlayArea()->SetPlayWndNum(1);  // false when the layout has one window already
    QVERIFY(main.AddFilesToPlaylist({path}));
    QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(0), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->IsFileRefCreated(), kWaitMs);
    QVERIFY(main.On_PlayOrPause());
    QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(0), 2, kWaitMs);
}

// Waits until the status line, the shown picture's band and the picture's own time agree on one
// picture, and checks it is within one picture of `expected`.
void ExpectShownNear(CMirovoDlg& main, int expected)
{
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(StatusNumber(main) - expected) <= 1 &&
                                 ShownBurnedNumber(main) == StatusNumber(main) % 256,
                             kWaitMs);
    const int shown = StatusNumber(main);
    const auto ms = static_cast<int64_t>(main.PlayArea()->GetPlayWnd(0)->GetPlayedTimeEx());
    QVERIFY2(std::abs(VfrPictureAt(ms) - shown) <= 1,
             qPrintable(QString("picture %1 at %2 ms").arg(shown).arg(ms)));
}

// Where this process's descriptors of `path` stand in the file: a demuxer that goes back to a key
// picture to decode its group again moves its descriptor.
QStringList FilePositions(const QString& path)
{
    QStringList positions;
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QString& fd : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System)) {
        if (QFileInfo("/proc/self/fd/" + fd).symLinkTarget() != target)
            continue;
        QFile info("/proc/self/fdinfo/" + fd);
        if (info.open(QIODevice::ReadOnly))
            positions << fd + ":" + QString::fromLatin1(info.readLine()).trimmed();
    }
    return positions;
}

// The key picture of numbered_gop10s.mp4's second group: the next one comes 250 pictures on.
constexpr int kLongGroupKey = 250;

// Waits until the window is paused, and its status line and shown picture follow the player's
// current picture (picture `wanted` when that is not -1); that picture's number, or -1.
int SettledPicture(CMirovoDlg& main, int wanted = -1)
{
    const bool settled = QTest::qWaitFor(
        [&] {
            const auto current = static_cast<int>(main.PlayArea()->GetCurrentFrameNum());
            return main.PlayArea()->GetWndPlayState(0) == 2 && StatusNumber(main) == current &&
                   ShownBurnedNumber(main) == current % 256 && (wanted < 0 || current == wanted);
        },
        kWaitMs);
    return settled ? StatusNumber(main) : -1;
}

// Plays `path` (numbered_gop10s) from 170 pictures into its second group, pauses some ten
// pictures on and seeks two pictures back from there; the picture's number. The first step back
// from there decodes the group from its key picture.
int PauseInLongGroup(CMirovoDlg& main, const QString& path)
{
    OpenPaused(main, path);
    // The seek lands beside the window; play starts from its picture.
    if (!main.PlayArea()->SetFramePos(kLongGroupKey + 170) ||
        !QTest::qWaitFor([&] { return StatusNumber(main) == kLongGroupKey + 170; }, kWaitMs))
        return -1;
    auto* play = main.findChild<QPushButton*>("m_pBtnPlayOrPause");
    QTest::mouseClick(play, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return StatusNumber(main) >= kLongGroupKey + 180; }, kWaitMs))
        return -1;
    QTest::mouseClick(play, Qt::LeftButton);
    const int paused = SettledPicture(main);
    // Play keeps the shown picture and the one fetched after it; a pause that comes before that
    // fetch leaves the picture before the shown one kept, and a step back to it would not be
    // decoded. A seek keeps the picture it lands on alone, whatever play left.
    if (paused < 0 || !main.PlayArea()->SetFramePos(paused - 2))
        return -1;
    return SettledPicture(main, paused - 2);
}

// While a step or seek waits in its decode (`waiting` counts those held): a call queued on the
// GUI thread runs, and the window still shows picture `from` in its picture and status line.
void ExpectAnswersWhileHeld(CMirovoDlg& main, const std::function<int()>& waiting, int from)
{
    QTRY_COMPARE_WITH_TIMEOUT(waiting(), 1, kWaitMs);
    bool ranWhileHeld = false;
    QTimer::singleShot(0, &main, [&] { ranWhileHeld = waiting() == 1; });
    QTRY_VERIFY_WITH_TIMEOUT(ranWhileHeld, kWaitMs);
    QCOMPARE(StatusNumber(main), from);
    QCOMPARE(ShownBurnedNumber(main), from % 256);
}

// The pictures the play window's surface has been handed.
uint64_t PresentedPictures(CMirovoDlg& main)
{
    auto* surface = main.PlayArea()->GetPlayWnd(0)->findChild<VideoSurfaceLabel*>("m_pDisplayWnd");
    return surface->GetFrameCounts().presented;
}

// Clicks the progress bar at `percent` of its groove; the picture shown at the clicked time in
// numbered_gop10s.mp4 (25 a second).
int ClickBarAt(CMirovoDlg& main, int percent)
{
    auto* bar = main.findChild<CustomPlayerSlider*>();
    const QRect groove = bar->GetGrooveRect();
    const QPoint pos(groove.left() + groove.width() * percent / 100, groove.center().y());
    unsigned value = 0;
    if (!bar->PosToValue(pos, &value))
        return -1;
    Press(bar, pos);
    return static_cast<int>(int64_t{20000} * value / bar->GetMaximum() * 25 / 1000);
}

// Asks the seek of a row the way a user does; the picture it goes to.
int AskSeek(CMirovoDlg& main, const QString& ask)
{
    if (ask == "start") {
        QTest::keyClick(&main, Qt::Key_K, Qt::ControlModifier);
        return 0;
    }
    if (ask == "end") {
        QTest::keyClick(&main, Qt::Key_J, Qt::ControlModifier);
        return 499;
    }
    if (ask == "locate") {
        ModalDriver driver([](QDialog* dlg) {
            dlg->findChild<QLineEdit*>("m_pEditInputNum")->setText("100");
            qobject_cast<CLocateDlg*>(dlg)->On_OK();
        });
        main.findChild<QAction*>("m_pActFrameLocate")->trigger();
        return 100;
    }
    return ClickBarAt(main, 40);
}

// Stands in for the sound device while it lives: it takes the mix ahead as a device does (140 ms
// of it), plays what it holds at the mixer's rate by the steady clock, and tells in which ms the
// tone of silence_then_tone.mp4 was played. Any thread.
class ListeningDevice {
public:
    using Clock = std::chrono::steady_clock;

    ListeningDevice()
    {
        kinetra::SoundMixer::Instance().SetSinkMaker(
            [state = m_state] { return std::make_unique<Sink>(state); });
    }
    ~ListeningDevice() { kinetra::SoundMixer::Instance().SetSinkMaker({}); }
    ListeningDevice(const ListeningDevice&) = delete;
    ListeningDevice& operator=(const ListeningDevice&) = delete;

    // The ms of the tone played from `from` to `until`; -1 before the device has played up to
    // `until`.
    int ToneMsBetween(Clock::time_point from, Clock::time_point until) const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->Play(Clock::now());
        if (m_state->playedUntil() < until)
            return -1;
        const auto ms = [&](Clock::time_point t) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(t - m_state->origin)
                .count();
        };
        return static_cast<int>(
            std::count_if(m_state->toneMs.begin(), m_state->toneMs.end(),
                          [&](int64_t at) { return at >= ms(from) && at < ms(until); }));
    }

    int ToneMsPlayed() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->Play(Clock::now());
        return static_cast<int>(m_state->toneMs.size());
    }

private:
    static constexpr int kRate = kinetra::SoundMixer::kRate;
    static constexpr int kChannels = kinetra::SoundMixer::kChannels;
    static constexpr int kHeldFrames = kRate * 140 / 1000;
    // The tone's peaks stand far above the coder's noise in the silence, at any volume the window
    // sets; a ms that holds any of them is a ms of the tone.
    static constexpr int kToneLevel = 1000;

    struct State {
        std::mutex mutex;
        Clock::time_point origin;  // when the first frame was written
        bool started = false;
        int64_t played = 0;        // frames played since the origin
        std::deque<bool> held;     // the frames written and not played: whether each is tone
        std::set<int64_t> toneMs;  // the ms since the origin in which tone was played

        // Plays what is due by `now`; an empty buffer plays silence.
        void Play(Clock::time_point now)
        {
            if (!started)
                return;
            const int64_t due =
                std::chrono::duration_cast<std::chrono::microseconds>(now - origin).count() *
                kRate / 1000000;
            for (; played < due && !held.empty(); ++played) {
                if (held.front())
                    toneMs.insert(played * 1000 / kRate);
                held.pop_front();
            }
            played = std::max(played, due);
        }
        Clock::time_point playedUntil() const
        {
            return origin + std::chrono::microseconds(played * 1000000 / kRate);
        }
    };

    class Sink : public kinetra::SoundSink {
    public:
        explicit Sink(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        int FreeFrames() override
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->Play(Clock::now());
            return kHeldFrames - static_cast<int>(m_state->held.size());
        }
        void Write(const int16_t* samples, int frames) override
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            if (!m_state->started) {
                m_state->origin = Clock::now();
                m_state->started = true;
            }
            for (int i = 0; i < frames; ++i)
                m_state->held.push_back(std::abs(samples[i * kChannels]) > kToneLevel);
        }
        void Drop() override
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->Play(Clock::now());
            m_state->held.clear();
        }

    private:
        std::shared_ptr<State> m_state;
    };

    const std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Whether a failure's log `line` ends with the layer's error code `error`.
bool EndsWithError(const QString& line, uint32_t error)
{
    return line.contains(QRegularExpression(QString("\\b%1$").arg(error)));
}

// The lines written while it lives, from any thread.
class LoggedLines {
public:
    LoggedLines()
    {
        {
            std::lock_guard<std::mutex> lock(Mutex());
            Lines().clear();
        }
        m_previous = qInstallMessageHandler(&LoggedLines::Collect);
    }
    ~LoggedLines() { qInstallMessageHandler(m_previous); }
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    static QStringList Containing(const QString& text)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return Lines().filter(text);
    }

private:
    static void Collect(QtMsgType, const QMessageLogContext&, const QString& line)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines() << line;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

    QtMessageHandler m_previous = nullptr;
};

}  // namespace

class MirovoDlgLocateTest : public mainwndtest::MainWndCase {
    Q_OBJECT

    // The main window shown and paused in numbered_gop10s.mp4's second group by PauseInLongGroup;
    // the picture's number in `from` (-1 when it failed).
    static std::unique_ptr<CMirovoDlg> PausedInLongGroup(int& from)
    {
        auto main = std::make_unique<CMirovoDlg>();
        if (main->Init()) {
            main->show();
            from = PauseInLongGroup(*main, Fixture("numbered_gop10s.mp4"));
        }
        return main;
    }

private slots:
    // Clicks at a quarter, half and three quarters of the bar land on the picture shown at the
    // clicked time in both locate modes, in every container, where the rate drops from 10 to 25
    // pictures a second at 40 s of 60.
    void BarClicksLandOnTheClickedTime_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("mode");
        for (const char* file : {"vfr_numbered.mp4", "vfr_numbered.ts", "vfr_numbered.ps"}) {
            QTest::newRow(qPrintable(QString("%1 by frame").arg(file))) << file << 1;
            QTest::newRow(qPrintable(QString("%1 by time stamp").arg(file))) << file << 0;
        }
    }

    void BarClicksLandOnTheClickedTime()
    {
        QFETCH(QString, file);
        QFETCH(int, mode);
        CMirovoDlg main;
        ShowMainWindow(main);
        ChooseLocateMode(main, mode);
        OpenPaused(main, Fixture(file.toUtf8().constData()));
        QTRY_COMPARE_WITH_TIMEOUT(main.findChild<QLabel*>("m_pLabWholeTime")->text(),
                                  QString("00:01:00"), kWaitMs);
        auto* bar = main.findChild<CustomPlayerSlider*>();
        QVERIFY(bar != nullptr);
        const QRect groove = bar->GetGrooveRect();
        for (int quarter = 1; quarter <= 3; ++quarter) {
            const QPoint pos(groove.left() + groove.width() * quarter / 4, groove.center().y());
            unsigned value = 0;
            QVERIFY(bar->PosToValue(pos, &value));
            const int64_t clickedMs = int64_t{60000} * value / bar->GetMaximum();
            Press(bar, pos);
            ExpectShownNear(main, VfrPictureAt(clickedMs));
        }
    }

    // A recorder time chosen in the locate dialog lands on the picture recorded then.
    void RecorderTimeLandsOnItsPicture()
    {
        CMirovoDlg main;
        ShowMainWindow(main);
        const QString path = Fixture("vfr_numbered.mp4");
        OpenPaused(main, path);
        KNTR4_SYSTEM_TIME range[2]{};
        QTRY_VERIFY_WITH_TIMEOUT(main.Playlist()->GetGlobalTimeRange(path, range), kWaitMs);
        // 45 s in: past the change of rate, where a share of the pictures lands at 50.9 s.
        KNTR4_SYSTEM_TIME at = range[0];
        at.dwSec += 45;
        at.dwMin += at.dwSec / 60;
        at.dwSec %= 60;
        QVERIFY(main.On_PlayLocateByGlobalTime(&at));
        ExpectShownNear(main, VfrPictureAt(45000));
    }

    // Paused 180 pictures into a 10 s group after playing there, the step-back button shows the
    // pictures before, one a press, in order: the first press decodes the group from its key
    // picture, the presses after it take what that kept and read the file no more.
    void StepBackButtonShowsEachPictureBeforeWithoutDecodingAgain()
    {
        CMirovoDlg main;
        ShowMainWindow(main);
        const QString path = Fixture("numbered_gop10s.mp4");
        int expected = PauseInLongGroup(main, path);
        QVERIFY(expected > kLongGroupKey);
        auto* back = main.findChild<QPushButton*>("m_pBtnLastFrame");
        QStringList positions;
        for (int press = 0; press < 60; ++press) {
            QTest::mouseClick(back, Qt::LeftButton);
            --expected;
            QTRY_COMPARE_WITH_TIMEOUT(StatusNumber(main), expected, kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(ShownBurnedNumber(main), expected % 256, kWaitMs);
            if (press == 0)
                positions = FilePositions(path);
            QCOMPARE(FilePositions(path), positions);
        }
        QVERIFY(!positions.isEmpty());
    }

    // Left pressed while the first step back still decodes its group: the window answers
    // meanwhile and its status line says a step is under way, each press is one picture back once
    // the decode is through, and stopping or closing the window returns without waiting for it,
    // leaving nothing behind to land. A step that outlasts the layer's bound is given up and told
    // so, the status line then says Pause, and the picture it was after never shows.
    void StepBackRunsBesideTheWindow_data()
    {
        QTest::addColumn<int>("presses");
        // How the held step ends: "release", "stop", "close", "outlast" (the layer's bound).
        QTest::addColumn<QString>("end");
        QTest::newRow("one press") << 1 << "release";
        QTest::newRow("three presses") << 3 << "release";
        QTest::newRow("stop pressed") << 1 << "stop";
        QTest::newRow("window closed") << 2 << "close";
        // Held past the layer's bound for a step (10 s), as a long group on a loaded machine is.
        QTest::newRow("bound outlasted") << 1 << "outlast";
    }

    void StepBackRunsBesideTheWindow()
    {
        QFETCH(int, presses);
        QFETCH(QString, end);
        kinetra_test::StepLatch held;
        int from = -1;
        auto main = PausedInLongGroup(from);
        QVERIFY(from > kLongGroupKey);
        const LoggedLines log;
        {
            held.Hold(true);
            for (int press = 0; press < presses; ++press)
                QTest::keyClick(main.get(), Qt::Key_Left);
            ExpectAnswersWhileHeld(
                *main, [&] { return held.Waiting(); }, from);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(main->findChild<QLabel*>("m_pLabPlayStatus")->text(), QString("Stepping..."));
            if (end == "stop") {
                QTest::mouseClick(main->findChild<QPushButton*>("m_pBtnStop"), Qt::LeftButton);
                QCOMPARE(main->PlayArea()->GetWndPlayState(0), 3);
            } else if (end == "close") {
                main.reset();
            } else if (end == "outlast") {
                // The step is given up and told so, not as a refusal of the decoder; the status
                // line no longer says one is under way, and the decode under way ends.
                QTRY_VERIFY_WITH_TIMEOUT(!log.Containing("Kntr4_OneByOneBack").isEmpty(), 30000);
                const QStringList told = log.Containing("Kntr4_OneByOneBack");
                QVERIFY2(told.size() == 1 && EndsWithError(told[0], KNTR4_ERR_ORDER),
                         qPrintable(told.join('\n')));
                QTRY_COMPARE_WITH_TIMEOUT(main->findChild<QLabel*>("m_pLabPlayStatus")->text(),
                                          QString("Pause"), kWaitMs);
                QTRY_COMPARE_WITH_TIMEOUT(held.Waiting(), 0, kWaitMs);
                // Let go, nothing lands after it: the window still shows where it was.
                held.Hold(false);
                const uint64_t presented = PresentedPictures(*main);
                QTRY_VERIFY_WITH_TIMEOUT(!main->PlayArea()->GetPlayWnd(0)->IsMoving(), kWaitMs);
                QCOMPARE(main->PlayArea()->GetCurrentFrameNum(), static_cast<unsigned>(from));
                QCOMPARE(StatusNumber(*main), from);
                QCOMPARE(ShownBurnedNumber(*main), from % 256);
                QCOMPARE(PresentedPictures(*main), presented);
                return;
            }
            // Still held here: a stop or close gave the decode up instead of waiting for it.
            if (end != "release")
                QCOMPARE(held.Waiting(), 0);
            held.Hold(false);
        }
        if (end == "release") {
            QTRY_COMPARE_WITH_TIMEOUT(StatusNumber(*main), from - presses, kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(ShownBurnedNumber(*main), (from - presses) % 256, kWaitMs);
            QCOMPARE(main->findChild<QLabel*>("m_pLabPlayStatus")->text(), QString("Pause"));
        }
        // No step was reported failed: none waited out the layer's bound for a step.
        QVERIFY2(log.Containing("Kntr4_OneByOne").isEmpty(),
                 qPrintable(log.Containing("Kntr4_OneByOne").join('\n')));
    }

    // Sixteen windows paused in the long group, Left pressed in each, every step held in its
    // decode and held there even once its port stops: closing the main window stops all sixteen
    // ports before it waits for any, so that every step is given up at its next picture together
    // instead of one window after another while the others still decode.
    void ClosingTheWindowGivesUpEveryStepAtOnce()
    {
        constexpr int kWindows = 16;
        constexpr auto kAllStopWithin = std::chrono::seconds(60);
        QStringList paths;
        for (int i = 0; i < kWindows; ++i) {
            paths << QString("%1/cam%2.mp4").arg(m_folder.Path()).arg(i, 2, 10, QChar('0'));
            QVERIFY(QFile::link(Fixture("numbered_gop10s.mp4"), paths.back()));
        }
        kinetra_test::StepLatch held;
        auto main = std::make_unique<CMirovoDlg>();
        ShowMainWindow(*main);
        main->findChild<QAction*>("m_pAct16PlayWnd")->trigger();
        CDlgShow* area = main->PlayArea();
        QVERIFY(main->AddFilesToPlaylist(paths));
        // Each window paused on its first pictures, then played from inside the long group and
        // paused there, as PauseInLongGroup does for one.
        for (int i = 0; i < kWindows; ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(i), 1, kWaitMs);
            QVERIFY(area->GetPlayWnd(i)->Pause());
        }
        auto* play = main->findChild<QPushButton*>("m_pBtnPlayOrPause");
        for (int i = 0; i < kWindows; ++i) {
            CPlayWnd* wnd = area->GetPlayWnd(i);
            QTest::mouseClick(wnd, Qt::LeftButton);
            QCOMPARE(area->GetSelWndIndex(), i);
            QTRY_VERIFY_WITH_TIMEOUT(area->IsFileRefCreated(), kWaitMs);
            QVERIFY(area->SetFramePos(kLongGroupKey + 170));
            QTest::mouseClick(play, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(wnd->GetCurrentFrameNum() >= kLongGroupKey + 175, kWaitMs);
            QTest::mouseClick(play, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(area->GetWndPlayState(i), 2, kWaitMs);
            // Sent back by a seek as PauseInLongGroup does, so that no picture before this one
            // is kept and the step back decodes.
            const unsigned landing = wnd->GetCurrentFrameNum() - 2;
            QVERIFY(area->SetFramePos(static_cast<int>(landing)));
            QTRY_COMPARE_WITH_TIMEOUT(wnd->GetCurrentFrameNum(), landing, kWaitMs);
        }
        // The steps are asked only once every window waits in its group: the layer gives up a
        // step held past its bound, and placing sixteen windows may take longer than that.
        held.Hold(true);
        for (int i = 0; i < kWindows; ++i) {
            QTest::mouseClick(area->GetPlayWnd(i), Qt::LeftButton);
            QCOMPARE(area->GetSelWndIndex(), i);
            QTest::keyClick(main.get(), Qt::Key_Left);
            QTRY_COMPARE_WITH_TIMEOUT(held.Waiting(), i + 1, kWaitMs);
        }

        held.HoldThroughStops(true);
        std::atomic<bool> allStopped{false};
        std::thread watcher([&] {
            allStopped =
                kinetra_test::WaitUntil([&] { return held.Stopped() == kWindows; }, kAllStopWithin);
            held.Hold(false);
        });
        main.reset();
        watcher.join();
        QVERIFY2(allStopped, "a port was waited for before the others were stopped");
        QCOMPARE(held.Waiting(), 0);
    }

    // A seek asked while paused in a 10 s group, by a click on the bar, Ctrl+K, Ctrl+J or the
    // frame locate dialog, decodes beside the window: while its decode is held the window
    // answers and still shows its picture and status; once let go the picture and the status
    // follow. A second click replaces the seek under way, whose picture is never shown; Stop or
    // closing the window gives the seek up where it waits. A seek that outlasts the layer's bound
    // is given up and told so, the controls follow, and its picture never shows.
    void SeekRunsBesideTheWindow_data()
    {
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QString>("end");  // "release", "newer" (a second click), "stop", "close"
        for (const char* ask : {"bar", "start", "end", "locate"})
            QTest::newRow(qPrintable(QString("%1 lands").arg(ask))) << ask << "release";
        QTest::newRow("second click") << "bar"
                                      << "newer";
        QTest::newRow("stop pressed") << "bar"
                                      << "stop";
        QTest::newRow("window closed") << "bar"
                                       << "close";
        // Held past the layer's bound for a seek (10 s), as a long group on a loaded machine is.
        QTest::newRow("bound outlasted") << "bar"
                                         << "outlast";
    }

    void SeekRunsBesideTheWindow()
    {
        QFETCH(QString, ask);
        QFETCH(QString, end);
        kinetra_test::StepLatch held(kinetra_test::StepLatch::Holds::Seeks);
        int from = -1;
        auto main = PausedInLongGroup(from);
        QVERIFY(from > kLongGroupKey);
        const LoggedLines log;
        held.Hold(true);
        const testenv::GuiStallWatch watch;
        int target = AskSeek(*main, ask);
        ExpectAnswersWhileHeld(
            *main, [&] { return held.Waiting(); }, from);
        if (QTest::currentTestFailed())
            return;
        // The ask returned at once: the layer's own bound for a seek is 10 s.
        QVERIFY2(watch.LongestMs() < 5000, qPrintable(QString::number(watch.LongestMs())));
        const uint64_t presented = PresentedPictures(*main);
        const auto failures = [&] {
            return log.Containing("Kntr4_SetCurrentFrameNum") + log.Containing("SetPlayedTimeEx") +
                   log.Containing("SetTimePos");
        };
        if (end == "outlast") {
            // Given up and told so, not as a refusal of the decoder; the controls follow at once,
            // and nothing lands after it.
            QSignalSpy refreshed(main->PlayArea(), &CDlgShow::Sig_UpdateCtrlStatus);
            QTRY_VERIFY_WITH_TIMEOUT(!failures().isEmpty(), 30000);
            QVERIFY2(failures().size() == 1 && EndsWithError(failures()[0], KNTR4_ERR_ORDER),
                     qPrintable(failures().join('\n')));
            QCOMPARE(refreshed.count(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(held.Waiting(), 0, kWaitMs);
            held.Hold(false);
            QTRY_VERIFY_WITH_TIMEOUT(!main->PlayArea()->GetPlayWnd(0)->IsMoving(), kWaitMs);
            QCOMPARE(main->PlayArea()->GetCurrentFrameNum(), static_cast<unsigned>(from));
            QCOMPARE(StatusNumber(*main), from);
            QCOMPARE(PresentedPictures(*main), presented);
            return;
        }
        if (end == "newer") {
            target = ClickBarAt(*main, 70);
            // The first seek gave way while held; the second one waits in its place.
            QTRY_COMPARE_WITH_TIMEOUT(held.Waiting(), 1, kWaitMs);
        } else if (end == "stop") {
            QTest::mouseClick(main->findChild<QPushButton*>("m_pBtnStop"), Qt::LeftButton);
            QCOMPARE(main->PlayArea()->GetWndPlayState(0), 3);
            QCOMPARE(held.Waiting(), 0);
        } else if (end == "close") {
            main.reset();
            QCOMPARE(held.Waiting(), 0);
        }
        held.Hold(false);
        if (end == "release" || end == "newer") {
            QTRY_VERIFY_WITH_TIMEOUT(std::abs(StatusNumber(*main) - target) <= 1 &&
                                         ShownBurnedNumber(*main) == StatusNumber(*main) % 256,
                                     kWaitMs);
            QCOMPARE(PresentedPictures(*main), presented + 1);
            QCOMPARE(main->PlayArea()->GetWndPlayState(0), 2);
        }
        // No seek was reported failed: none waited out the layer's bound, none that gave way.
        QVERIFY2(failures().isEmpty(), qPrintable(failures().join('\n')));
    }

    // While playing the tone of silence_then_tone.mp4's second half, a click on the bar into its
    // silent first half, or the turn of an A-B loop from the tone back into the silence: at most
    // 50 ms of the tone is heard after the click (after the turn has landed), on a device that
    // holds 140 ms of sound ahead of what it plays.
    void OldSoundEndsWithTheSeek_data()
    {
        QTest::addColumn<QString>("seek");
        QTest::newRow("bar click") << "bar";
        QTest::newRow("loop turn") << "loop";
    }

    void OldSoundEndsWithTheSeek()
    {
        QFETCH(QString, seek);
        constexpr int kToneStart = 250;  // 10 s at 25 pictures a second
        const ListeningDevice device;
        CMirovoDlg main;
        ShowMainWindow(main);
        OpenPaused(main, Fixture("silence_then_tone.mp4"));
        // A loop turns back a second before the tone: the sound decoded ahead from there is
        // still silence 300 ms after the turn.
        const int from = seek == "bar" ? kToneStart + 50 : kToneStart - 25;
        QVERIFY(main.PlayArea()->SetFramePos(from));
        QTRY_COMPARE_WITH_TIMEOUT(StatusNumber(main), from, kWaitMs);
        if (seek == "loop") {
            QVERIFY(main.SetRepeatPointA(from));
            QVERIFY(main.SetRepeatPointB(kToneStart + 75));
        }
        QTest::mouseClick(main.findChild<QPushButton*>("m_pBtnPlayOrPause"), Qt::LeftButton);
        // The tone is heard, and the device holds more of it ahead.
        QTRY_VERIFY_WITH_TIMEOUT(device.ToneMsPlayed() > 0, kWaitMs);
        const int toneHeard = StatusNumber(main);
        QTRY_VERIFY_WITH_TIMEOUT(StatusNumber(main) >= toneHeard + 12, kWaitMs);
        auto seekAt = ListeningDevice::Clock::now();
        if (seek == "bar") {
            // Play goes on from the picture the seek lands on.
            const int target = ClickBarAt(main, 25);
            QTRY_VERIFY_WITH_TIMEOUT(
                StatusNumber(main) >= target - 1 && StatusNumber(main) < kToneStart, kWaitMs);
        } else {
            // Past the edge play turns back to A (the status line follows it on its timer).
            QTRY_VERIFY_WITH_TIMEOUT(
                main.PlayArea()->GetPlayWnd(0)->GetCurrentFrameNum() < kToneStart, kWaitMs);
            seekAt = ListeningDevice::Clock::now();
        }
        // What the device held at the seek has been played, or dropped, 300 ms on.
        int oldMs = -1;
        QTRY_VERIFY_WITH_TIMEOUT(
            (oldMs = device.ToneMsBetween(seekAt, seekAt + std::chrono::milliseconds(300))) >= 0,
            kWaitMs);
        QVERIFY2(oldMs <= 50, qPrintable(QString("%1 ms of the tone after the seek").arg(oldMs)));
    }

    // An AVI with B pictures, paused in play: Right, Left and Left show the picture after, the
    // one paused on and the one before it, in the picture and the status line, and F11 saves
    // the picture shown.
    void AviStepsShowAndSaveThePictureAsked()
    {
        const QString clip = m_folder.Path() + "/numbered_b.avi";
        const QString numbered =
            "color=c=gray:size=160x120:rate=25:duration=3,format=yuv420p,"
            "geq=lum='if(lt(Y,64),16+219*mod(floor(N/pow(2,floor(X/20))),2),X*255/W)':cb=128:"
            "cr=128";
        QCOMPARE(QProcess::execute("ffmpeg",
                                   {"-hide_banner", "-loglevel", "error", "-nostdin", "-f", "lavfi",
                                    "-i", numbered, "-c:v", "libx264", "-preset", "veryfast",
                                    "-pix_fmt", "yuv420p", "-g", "25", "-bf", "2", clip}),
                 0);
        CMirovoDlg main;
        ShowMainWindow(main);
        OpenPaused(main, clip);
        auto* play = main.findChild<QPushButton*>("m_pBtnPlayOrPause");
        QTest::mouseClick(play, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(StatusNumber(main) >= 16, kWaitMs);
        QTest::mouseClick(play, Qt::LeftButton);
        int at = -1;
        QTRY_VERIFY_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(0) == 2 &&
                                     (at = StatusNumber(main)) ==
                                         static_cast<int>(main.PlayArea()->GetCurrentFrameNum()) &&
                                     ShownBurnedNumber(main) == at,
                                 kWaitMs);
        QVERIFY2(at > 0 && at < 74, qPrintable(QString::number(at)));
        const QString folder = main.Config().setting.CapPicFolder;
        for (const auto& [key, step] : {std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_Left, -1},
                                        std::pair{Qt::Key_Left, -1}}) {
            QTest::keyClick(&main, key);
            at += step;
            QTRY_COMPARE_WITH_TIMEOUT(StatusNumber(main), at, kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(ShownBurnedNumber(main), at, kWaitMs);
            const QStringList before = QDir(folder).entryList(QDir::Files);
            QTest::keyClick(&main, Qt::Key_F11);
            QStringList saved = QDir(folder).entryList(QDir::Files);
            for (const QString& name : before)
                saved.removeAll(name);
            QCOMPARE(saved.size(), 1);
            QCOMPARE(kinetra_test::BurnedNumber(QImage(folder + "/" + saved[0])), at);
        }
    }

    // A recording still being written: the player opened the first 40 % of it, and the rest is
    // written while it plays. Past the end it had at open, the status line counts no picture past
    // the total, the length is the whole file's, and the bar shows the played part of it.
    void GrowingFileKeepsThePositionWithinTheLength()
    {
        fixtures::GrowingFile growing(Fixture("numbered_gop10s.ts").toStdString(),
                                      (m_folder.Path() + "/growing.ts").toStdString());
        QVERIFY(growing.WriteUpTo(0.4));
        const QString path = QString::fromStdString(growing.Path());

        CMirovoDlg main;
        ShowMainWindow(main);
        OpenPaused(main, path);
        const auto total = [&] {
            return main.findChild<QLabel*>("m_pLabFrameIndex")->text().section('/', 1).toInt();
        };
        QTRY_VERIFY_WITH_TIMEOUT(total() > 0, kWaitMs);
        const int openedTotal = total();
        const QString openedLength = main.findChild<QLabel*>("m_pLabWholeTime")->text();
        QVERIFY(growing.WriteAll());
        auto* fast = main.findChild<QPushButton*>("m_pBtnFast");
        QTest::mouseClick(main.findChild<QPushButton*>("m_pBtnPlayOrPause"), Qt::LeftButton);
        QTest::mouseClick(fast, Qt::LeftButton);
        QTest::mouseClick(fast, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(StatusNumber(main) > openedTotal + 25, kWaitMs);
        QTest::mouseClick(main.findChild<QPushButton*>("m_pBtnPlayOrPause"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(0), 2, kWaitMs);
        // The timer shows the paused position.
        const int shown = StatusNumber(main);
        QTRY_VERIFY_WITH_TIMEOUT(total() > shown, kWaitMs);
        const QString played = main.findChild<QLabel*>("m_pLabCurPlayTime")->text();
        const QString length = main.findChild<QLabel*>("m_pLabWholeTime")->text();
        QVERIFY2(played != "00:00:00" && played <= length && length > openedLength,
                 qPrintable(played + " of " + length + ", " + openedLength + " at open"));
        QCOMPARE(length, QString("00:00:20"));
        auto* bar = main.findChild<CustomPlayerSlider*>();
        const double playedShare =
            QTime::fromString(played, "hh:mm:ss").msecsSinceStartOfDay() / 20000.0;
        QVERIFY2(
            std::abs(double(bar->GetValue()) / bar->GetMaximum() - playedShare) < 0.06,
            qPrintable(QString("bar at %1 of %2").arg(bar->GetValue()).arg(bar->GetMaximum())));
    }

    // Paused right after opening a recording still being written, as an investigator opens the
    // newest one: once the writer has added the rest, the count, the length and the bar follow the
    // file, "Go to End" shows its newest picture, and play from a click into the new part runs on
    // to that picture.
    void GrowingFileFollowsItsNewestPicture()
    {
        constexpr int kPictures = 500;  // numbered_gop10s.ts: 20 s at 25 a second
        fixtures::GrowingFile growing(Fixture("numbered_gop10s.ts").toStdString(),
                                      (m_folder.Path() + "/recording.ts").toStdString());
        QVERIFY(growing.WriteUpTo(0.3));
        CMirovoDlg main;
        ShowMainWindow(main);
        OpenPaused(main, QString::fromStdString(growing.Path()));
        auto* count = main.findChild<QLabel*>("m_pLabFrameIndex");
        auto* length = main.findChild<QLabel*>("m_pLabWholeTime");
        auto* bar = main.findChild<CustomPlayerSlider*>();
        QTRY_VERIFY_WITH_TIMEOUT(count->text().section('/', 1).toInt() > 0, kWaitMs);
        QVERIFY2(count->text().section('/', 1).toInt() < kPictures / 2, qPrintable(count->text()));

        QVERIFY(growing.WriteAll());
        QTRY_COMPARE_WITH_TIMEOUT(count->text().section('/', 1).toInt(), kPictures, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(length->text(), QString("00:00:20"), kWaitMs);
        QVERIFY2(bar->GetValue() < bar->GetMaximum() / 4, qPrintable(count->text()));

        QTest::keyClick(&main, Qt::Key_J, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(StatusNumber(main), kPictures - 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(ShownBurnedNumber(main), (kPictures - 1) % 256, kWaitMs);
        // The bar counts whole seconds: 19 of 20 at the last picture.
        QTRY_VERIFY_WITH_TIMEOUT(bar->GetValue() >= bar->GetMaximum() * 19 / 20, kWaitMs);

        const QRect groove = bar->GetGrooveRect();
        Press(bar, QPoint(groove.left() + groove.width() * 85 / 100, groove.center().y()));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(StatusNumber(main) - kPictures * 85 / 100) < 10 &&
                                     ShownBurnedNumber(main) == StatusNumber(main) % 256,
                                 kWaitMs);
        QTest::mouseClick(main.findChild<QPushButton*>("m_pBtnPlayOrPause"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(StatusNumber(main) >= kPictures - 20, kWaitMs);
    }
};

QTEST_MAIN(MirovoDlgLocateTest)
#include "MirovoDlgLocateTest.moc"
