// The full-screen synchronized-play panel: its Play/Pause and exit buttons against the main
// window's state, the lower ruler and its two-row bar area, the red line, and the window shape.
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "CLanguageParser.h"
#include "FakeSyncPlayHost.h"
#include "SkinManager.h"
#include "SyncPlayProgressFullScreenDlg.h"

namespace {

// Drives a real panel against a fake main window. A new panel is built and shown for each test and
// deleted afterwards, so no test sees another's clicks, files or scroll position. The tests look
// up child widgets by object name, click them or feed files through Load(), then read the outcome
// from the fake host's fields, the ruler model and widget geometry. Strings must be loaded before
// the first panel exists, and the layout must have settled before positions are compared, which is
// why the waits run the event loop.
constexpr int kWaitMs = 5000;

}  // namespace

class SyncPlayProgressFullScreenDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void playPauseFollowsTheSyncState();
    void exitAsksOnlyDuringSyncPlay();
    void withoutMainWindow();
    void rulerRowsAndRedLine();
    void windowShape();

private:
    // Takes the spans of the first and last list entries as they stand, without sorting, so
    // callers list files in time order and pass at least one.
    bool Load(const std::vector<SyncRulerFile>& files);
    // Gives null when no button has that object name, and the callers use the result unchecked, so
    // renaming a widget crashes the test instead of failing a comparison.
    QPushButton* Button(const char* name) { return m_pDlg->findChild<QPushButton*>(name); }

    // The panel is given this object's address. init() resets it by assignment, so the address
    // stays the same throughout the run.
    FakeSyncPlayHost m_host;
    SyncPlayProgressFullScreenDlg* m_pDlg = nullptr;
    // Members, not locals of Load(), so the addresses passed to SetSyncInfo stay valid after it
    // returns. The file list is a temporary in the callers and ends with the statement that calls
    // Load().
    FILE_INFO_SYNC m_first{};
    FILE_INFO_SYNC m_second{};
};

void SyncPlayProgressFullScreenDlgTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void SyncPlayProgressFullScreenDlgTest::init()
{
    m_host = FakeSyncPlayHost();
    m_pDlg = new SyncPlayProgressFullScreenDlg();
    QVERIFY(m_pDlg->SetMainWnd(&m_host));
    QVERIFY(m_pDlg->Init());
    m_pDlg->resize(1200, 115);
    m_pDlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pDlg));
    // The viewport gets its width from the layout, some time after show(). The ruler tests compute
    // pixel columns from it, so they must not start earlier.
    QTRY_VERIFY_WITH_TIMEOUT(m_pDlg->GetViewportWidth() > 1000, kWaitMs);
}

void SyncPlayProgressFullScreenDlgTest::cleanup()
{
    delete m_pDlg;
    m_pDlg = nullptr;
}

bool SyncPlayProgressFullScreenDlgTest::Load(const std::vector<SyncRulerFile>& files)
{
    // With one file both spans are equal. With four files from 1-2 h to 7-8 h, the first is 1-2
    // and the second 7-8.
    m_first = FILE_INFO_SYNC{files.front().stBeginTime, files.front().stEndTime};
    m_second = FILE_INFO_SYNC{files.back().stBeginTime, files.back().stEndTime};
    return m_pDlg->SetSyncInfo(&files, &m_first, &m_second);
}

void SyncPlayProgressFullScreenDlgTest::form()
{
    // The parts add up: 45 for the title row, 25 for the ruler and 45 for the bars make 115. The
    // red line's 70 is ruler plus bars.
    QCOMPARE(m_pDlg->height(), 115);
    QCOMPARE(m_pDlg->findChild<QWidget*>("m_pTitleBarContainer")->height(), 45);
    QCOMPARE(m_pDlg->findChild<QWidget*>("m_pBtnsContainer")->size(), QSize(142, 40));
    QCOMPARE(m_pDlg->findChild<QWidget*>("m_pScrollAreaRulerContainer")->height(), 25);
    auto* bars = m_pDlg->findChild<QScrollArea*>("m_pScrollAreaTimes");
    QCOMPARE(bars->height(), 45);
    QCOMPARE(bars->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // An always-visible bar takes the same width however many rows are loaded, so the view does
    // not narrow when a third file arrives.
    QCOMPARE(bars->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    for (const char* name : {"m_pBtnPlayPause", "m_pBtnExitSync"}) {
        QCOMPARE(Button(name)->size(), QSize(26, 26));
        QCOMPARE(Button(name)->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(Button("m_pBtnExitSync")->toolTip(), QString("Cancel Synchronous Play"));
    QCOMPARE(m_pDlg->findChild<QLabel*>("m_pLabelPlayPosRedLine")->size(), QSize(12, 70));
}

void SyncPlayProgressFullScreenDlgTest::playPauseFollowsTheSyncState()
{
    SkinManager* skin = SkinManager::GetInstance();
    const QString pausedStyle = skin->GetResStyleSheet(19, 0);
    const QString otherStyle = skin->GetResStyleSheet(19, 1);
    // If the two styles were equal or missing, the style comparisons below would pass without
    // proving anything.
    QVERIFY(!pausedStyle.isEmpty() && pausedStyle != otherStyle);
    QString playTip;
    CLanguageParser::FindString("IDS_Global_Play", playTip, "Play");
    QPushButton* button = Button("m_pBtnPlayPause");
    // Playing at start-up.
    QCOMPARE(button->toolTip(), playTip);
    QCOMPARE(button->styleSheet(), otherStyle);
    // The tooltip names the state reached, not the next action: state 2 goes with "Pause" and the
    // paused style, state 1 with the play text. Ending on 2 matters for the language check below.
    const struct {
        int stateAfter;
        QString tip;
        bool paused;
    } clicks[] = {{2, "Pause", true}, {1, playTip, false}, {2, "Pause", true}};
    for (const auto& c : clicks) {
        button->click();
        QCOMPARE(m_host.nPlayState, c.stateAfter);
        QCOMPARE(button->toolTip(), c.tip);
        QCOMPARE(button->styleSheet(), c.paused ? pausedStyle : otherStyle);
    }
    QCOMPARE(m_host.nToggles, 3);
    // A language change leaves the tooltips as they are.
    QVERIFY(m_pDlg->RetranslateUi());
    QCOMPARE(button->toolTip(), QString("Pause"));
}

void SyncPlayProgressFullScreenDlgTest::exitAsksOnlyDuringSyncPlay()
{
    // The spy counts from its construction and is never cleared, so the final count of 1 belongs
    // to the second click alone.
    QSignalSpy cancel(m_pDlg, &SyncPlayProgressFullScreenDlg::Sig_CancelSyncPlay);
    m_host.bSyncPlay = false;
    Button("m_pBtnExitSync")->click();
    QCOMPARE(cancel.count(), 0);
    m_host.bSyncPlay = true;
    Button("m_pBtnExitSync")->click();
    QCOMPARE(cancel.count(), 1);
}

void SyncPlayProgressFullScreenDlgTest::withoutMainWindow()
{
    // Null is accepted as a way to detach. The zero toggle count at the end shows that the earlier
    // host is no longer called.
    QVERIFY(m_pDlg->SetMainWnd(nullptr));
    QVERIFY(!m_pDlg->On_PlayOrPause());
    QVERIFY(!m_pDlg->On_ExitSyncPlay());
    const KNTR4_SYSTEM_TIME time = RecorderTime(2024, 3, 5, 1, 0, 0);
    QVERIFY(!m_pDlg->SetCurPlayTime(&time));
    QCOMPARE(m_host.nToggles, 0);
}

void SyncPlayProgressFullScreenDlgTest::rulerRowsAndRedLine()
{
    QVERIFY(Load({DayFile(1, "/rec/w1.mp4", 6, 12)}));
    // Hours only, two rows of 23 pixels at least, and the ruler as wide as the view.
    QCOMPARE(m_pDlg->Ruler().ZoomLevel(), 0);
    QCOMPARE(m_pDlg->Ruler().RulerImage().height(), 25);
    QCOMPARE(m_pDlg->Ruler().BarImage().height(), 46);
    QCOMPARE(m_pDlg->Ruler().RulerWidth(), m_pDlg->GetViewportWidth());
    auto* area = m_pDlg->findChild<QScrollArea*>("m_pScrollAreaRuler");
    // The red line is positioned in panel coordinates, so the ruler area's left edge has to be
    // mapped there first.
    const int ox = area->mapTo(m_pDlg, QPoint(0, 0)).x();
    QLabel* line = m_pDlg->findChild<QLabel*>("m_pLabelPlayPosRedLine");
    QVERIFY(line->isVisible());
    // 21600 is 06:00 in seconds, the start of the loaded file. Dividing by 86399 puts 23:59:59
    // exactly on the right end. For a ruler 1000 wide this gives column 250, and the 12-pixel
    // label starts 4 pixels to its left.
    const int x = static_cast<int>(m_pDlg->Ruler().RulerWidth() * (21600.0 / 86399.0));
    QCOMPARE(line->pos(), QPoint(ox + x - 4, 45));
    // Near the right end the line sits at the view's right edge; nothing scrolls.
    const KNTR4_SYSTEM_TIME late = RecorderTime(2024, 3, 5, 23, 59, 59);
    QVERIFY(m_pDlg->SetCurPlayTime(&late));
    QCOMPARE(line->pos(), QPoint(ox + m_pDlg->GetViewportWidth() - 4, 45));
    QCOMPARE(m_pDlg->GetScrollOffset(), 0);
    // Four files: the rows past the second are reached by the scroll bar, which snaps to rows.
    QVERIFY(Load({DayFile(0, "/rec/w0.mp4", 1, 2), DayFile(1, "/rec/w1.mp4", 3, 4),
                  DayFile(2, "/rec/w2.mp4", 5, 6), DayFile(3, "/rec/w3.mp4", 7, 8)}));
    QCOMPARE(m_pDlg->Ruler().BarImage().height(), 4 * 23);
    QScrollBar* vertical =
        m_pDlg->findChild<QScrollArea*>("m_pScrollAreaTimes")->verticalScrollBar();
    // setValue() clamps to the maximum, so 40 would be cut short if it were set before the layout
    // has taken in the 92-pixel picture.
    QTRY_VERIFY_WITH_TIMEOUT(vertical->maximum() >= 40, kWaitMs);
    vertical->setValue(40);
    // Setting the value from code does not emit the slider's release signal, so the slot is called
    // directly. 40 lies in the row that starts at 23 and goes back to that start, although 46 is
    // nearer.
    QVERIFY(m_pDlg->On_VScrollBarSliderRelease());
    QCOMPARE(vertical->value(), 23);
    QVERIFY(m_pDlg->ResetSyncInfo());
    QVERIFY(!line->isVisible());
}

void SyncPlayProgressFullScreenDlgTest::windowShape()
{
    QVERIFY(Load({DayFile(0, "/rec/w0.mp4", 6, 12)}));
    const QRegion shape = m_pDlg->mask();
    // An unmasked widget reports an empty region, so this separates "no shape set" from a wrong
    // shape.
    QVERIFY(!shape.isEmpty());
    // The whole area below the title row, and the tab centred above it; the top corners are cut.
    QVERIFY(shape.contains(QPoint(0, 45)));
    QVERIFY(shape.contains(QPoint(1199, 114)));
    QVERIFY(shape.contains(QPoint(600, 10)));
    QVERIFY(!shape.contains(QPoint(0, 0)));
    QVERIFY(!shape.contains(QPoint(1199, 10)));
    // A wider panel is shaped again on its resize.
    m_pDlg->resize(1600, 115);
    // This point lies outside the old 1200-wide shape, so a stale mask cannot satisfy the wait.
    QTRY_VERIFY_WITH_TIMEOUT(m_pDlg->mask().contains(QPoint(1599, 114)), kWaitMs);
    QVERIFY(m_pDlg->mask().contains(QPoint(800, 10)));
}

QTEST_MAIN(SyncPlayProgressFullScreenDlgTest)
#include "SyncPlayProgressFullScreenDlgTest.moc"
