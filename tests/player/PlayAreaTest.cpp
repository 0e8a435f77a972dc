// The play area over the call-recording fakes: the grid of 1, 4, 9 and 16 windows, selection,
// maximising one window inside the grid, frame colours, the start page, the relayed signals, the
// refusal values of the forwarders and the area-wide play and pause.
#include <functional>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CDlgShow.h"
#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "CPlayWnd.h"
#include "FakeKinetra.h"
#include "FakeRavlink.h"
#include "NonModalMessageBox.h"
#include "OpenInfo.h"
#include "PlayWndTestBench.h"
#include "StampedClip.h"
#include "StartPageWnd.h"

namespace {

// Upper bound in milliseconds for the waits on layout, opens and queued signals. The waiting
// macros return as soon as their condition holds, so a generous value costs time only in a test
// that fails.
constexpr int kWaitMs = 10000;

// The engine fake is one shared object, so call counts and forced results would carry over from
// test to test; the constructor of Area resets it for that reason.
FakeKinetra& K()
{
    return FakeKinetra::Get();
}

// A main window with its play area, shown at a fixed size.
struct Area {
    // Both fakes are reset before the area is built, so that whatever an earlier test recorded or
    // forced neither counts here nor makes a call fail. The geometry is set before the window is
    // shown, and the size checks below rest on its 802 x 602 pixels.
    Area()
    {
        K().Reset();
        FakeRavlink::Get().Reset();
        area = new CDlgShow(&main);
        area->SetMainWnd(&main);
        main.resize(820, 620);
        area->setGeometry(0, 0, 802, 602);
        main.show();
    }

    // Opens a file in window i and waits for the open to end; whether the window holds it.
    bool OpenFile(int i, const QString& path = "/media/clip.mp4")
    {
        OpenInfo info;
        info.nMediaType = 1;
        info.strPath = path;
        // The order of the three conditions matters: the open has to be accepted first, then the
        // wait runs the event loop until the window is no longer opening. The end of an open does
        // not tell whether it worked, so the state is read last.
        return area->OpenInWnd(i, &info) &&
               QTest::qWaitFor([&] { return !area->GetPlayWnd(i)->IsOpening(); }, kWaitMs) &&
               area->GetWndPlayState(i) != CPlayWnd::STATE_NONE;
    }

    // Gives the grid cell as (column, row), or (-1, -1) when the window is not in the layout at
    // all. The tests use that second answer to tell a window taken out of the grid from one that
    // is merely hidden.
    QPoint Cell(int i) const
    {
        auto* grid = area->findChild<QGridLayout*>();
        int row = -1;
        int column = -1;
        int rowSpan = 0;
        int columnSpan = 0;
        const int item = grid->indexOf(area->GetPlayWnd(i));
        if (item < 0)
            return QPoint(-1, -1);
        grid->getItemPosition(item, &row, &column, &rowSpan, &columnSpan);
        // QPoint takes x first, so the column goes before the row, the reverse of the order
        // getItemPosition uses.
        return QPoint(column, row);
    }

    CMirovoDlg main;
    CDlgShow* area;
};

// Collects the non-empty label texts of the message boxes now on screen. The boxes do not block,
// so a test can start an action, go on, and poll this list until the expected text turns up.
QStringList OpenBoxTexts()
{
    QStringList texts;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A closed box can still be listed as a top-level widget for a while, so only visible ones
        // count.
        if (qobject_cast<NonModalMessageBox*>(w) == nullptr || !w->isVisible())
            continue;
        for (const QLabel* label : w->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
    }
    return texts;
}

// Closes whatever boxes a test has raised and handles the pending events. A box left open would
// turn up in OpenBoxTexts() of a later test, such as the one that expects no box at all.
void CloseBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<NonModalMessageBox*>(w) != nullptr)
            w->close();
    QCoreApplication::processEvents();
}

}  // namespace

class PlayAreaTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void newAreaShowsOneWindowAndTheStartPage();
    void layoutPlacesWindowsRowByRow_data();
    void layoutPlacesWindowsRowByRow();
    void layoutCountRulesAndSelection();
    void doubleClickMaximisesInsideTheGridAndBack();
    void clickSelectsOnceAndDropOnAGapKeepsTheSelection();
    void framesTakeTheSkinColours();
    void startPageFollowsWindowZero();
    void fileEndIsRelayedOutsideSynchronizedPlay();
    void relaysReachTheMainWindow();
    void refusalValues_data();
    void refusalValues();
    void playOrPauseFollowsTheSelectedWindow();
    void playOrPauseAllResumesOnlyWhatItPaused();
    void closeByFilePathClosesEveryWindowShowingIt();
    void streamIsRefusedForSynchronizedPlay();
    void syncReopenFailureIsReported();
    void windowRefusedByTheGroupPlaysOnAlone();
    void pictureInfoTakesTheEngineSize();
    void capturePiecesReachTheSelectedWindow();
};

void PlayAreaTest::initTestCase()
{
    // QSignalSpy stores arguments through the meta-type system, so this pointer type has to be
    // registered before a spy records a signal that carries it.
    qRegisterMetaType<QMouseEvent*>();
    // Loaded once, ahead of the tests that recognise message boxes by their wording.
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void PlayAreaTest::newAreaShowsOneWindowAndTheStartPage()
{
    // No layout call is made here: what follows is the state the constructor alone leaves, with
    // one window that fills the area without a margin and the start page on top of it.
    Area a;
    QCOMPARE(a.area->GetPlayWndNum(), 1);
    QCOMPARE(a.area->GetSelWndIndex(), 0);
    QVERIFY(!a.area->IsSelWndMaximized());
    auto* grid = a.area->findChild<QGridLayout*>();
    QCOMPARE(grid->contentsMargins(), QMargins(0, 0, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(a.area->GetPlayWnd(0)->geometry(), a.area->rect(), kWaitMs);
    // The other windows exist from the start and are only hidden, which is why they can be asked
    // for without a null check. Indices outside the range, as at the end of this test, give a null
    // pointer.
    for (int i = 1; i < CDlgShow::kMaxPlayWnd; ++i)
        QVERIFY(!a.area->GetPlayWnd(i)->isVisible());
    QVERIFY(a.area->GetStartPageWnd()->isVisible());
    QCOMPARE(a.area->GetStartPageWnd()->geometry(), a.area->rect());
    QCOMPARE(a.area->GetPlayWnd(16), nullptr);
    QCOMPARE(a.area->GetPlayWnd(-1), nullptr);
}

// With a grid side s, window w belongs in column w % s and row w / s. In the grid of 9, window 5
// gives 5 % 3 = 2 and 5 / 3 = 1, so the cell is (2, 1); in the grid of 16, window 6 gives 6 % 4 =
// 2 and 6 / 4 = 1, the same cell.
void PlayAreaTest::layoutPlacesWindowsRowByRow_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("window");
    QTest::addColumn<QPoint>("cell");  // column, row
    QTest::newRow("4: window 3") << 4 << 3 << QPoint(1, 1);
    QTest::newRow("9: window 5") << 9 << 5 << QPoint(2, 1);
    QTest::newRow("9: window 8") << 9 << 8 << QPoint(2, 2);
    QTest::newRow("16: window 6") << 16 << 6 << QPoint(2, 1);
    QTest::newRow("16: window 15") << 16 << 15 << QPoint(3, 3);
}

void PlayAreaTest::layoutPlacesWindowsRowByRow()
{
    QFETCH(int, count);
    QFETCH(int, window);
    QFETCH(QPoint, cell);
    Area a;
    QVERIFY(a.area->SetPlayWndNum(count));
    QCOMPARE(a.Cell(window), cell);
    // Several windows get a margin of 2 pixels, which leaves room for the frames at the outer
    // edge; a single window has none.
    QCOMPARE(a.area->findChild<QGridLayout*>()->contentsMargins(), QMargins(2, 2, 2, 2));
    // A window beyond the count must be both hidden and out of the grid. Checking visibility alone
    // would miss one that still holds a cell.
    for (int i = 0; i < CDlgShow::kMaxPlayWnd; ++i) {
        QCOMPARE(a.area->GetPlayWnd(i)->isVisible(), i < count);
        if (i >= count)
            QCOMPARE(a.Cell(i), QPoint(-1, -1));
    }
    QVERIFY(a.area->UpdateStartPageWnd());  // as the main window does on the controls' update
    QVERIFY(!a.area->GetStartPageWnd()->isVisible());
}

void PlayAreaTest::layoutCountRulesAndSelection()
{
    Area a;
    QSignalSpy selected(a.area, &CDlgShow::Sig_ChangeSelWnd);
    QSignalSpy controls(a.area, &CDlgShow::Sig_UpdateCtrlStatus);
    QVERIFY(a.area->SetPlayWndNum(4));
    QVERIFY(a.area->On_ChangeSelWnd(3));
    QCOMPARE(selected.count(), 1);
    // Growing from 4 to 9 windows keeps index 3 valid, so the selection stays and no second signal
    // goes out.
    QVERIFY(a.area->SetPlayWndNum(9));
    QCOMPARE(a.area->GetSelWndIndex(), 3);  // still inside the layout
    QCOMPARE(selected.count(), 1);
    // Index 3 does not exist in a layout of one window, so the selection falls back to 0 and this
    // is announced: the second signal after the explicit selection of 3.
    QVERIFY(a.area->SetPlayWndNum(1));
    QCOMPARE(a.area->GetSelWndIndex(), 0);
    QCOMPARE(selected.count(), 2);
    QCOMPARE(selected.last().at(0).toInt(), 0);
    // One update for each accepted layout, 4, 9 and 1. The refused calls below must not add to it.
    QCOMPARE(controls.count(), 3);
    // Six is no square grid of the supported sizes 1, 4, 9 and 16.
    QVERIFY(!a.area->SetPlayWndNum(6));
    QVERIFY(!a.area->SetPlayWndNum(1));    // the current count
    QVERIFY(!a.area->On_ChangeSelWnd(1));  // outside the one-window layout
    QCOMPARE(controls.count(), 3);
}

void PlayAreaTest::doubleClickMaximisesInsideTheGridAndBack()
{
    Area a;
    QSignalSpy toMain(a.area, &CDlgShow::Sig_DbClickPlayWnd);
    // The window's signal is emitted directly, so the test needs no real mouse event and exercises
    // just the area's handling of it.
    emit a.area->GetPlayWnd(0)->Sig_DbClickPlayWnd(0);  // one window: the main window decides
    QCOMPARE(toMain.count(), 1);
    QCOMPARE(toMain.at(0).at(0).toInt(), 0);
    QVERIFY(!a.area->IsSelWndMaximized());

    QVERIFY(a.area->SetPlayWndNum(4));
    // In a grid the area handles the double click itself: it selects window 2, hides the others
    // and lets this one take their room. The same signal once more undoes it.
    emit a.area->GetPlayWnd(2)->Sig_DbClickPlayWnd(2);
    QCOMPARE(a.area->GetSelWndIndex(), 2);
    QVERIFY(a.area->IsSelWndMaximized());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(a.area->GetPlayWnd(i)->isVisible(), i == 2);
    // The maximised window keeps the grid's margins, so it gets about 802 - 4 = 798 pixels, above
    // the limit of 792. The layout sets the new geometry only once events run, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(a.area->GetPlayWnd(2)->width() > a.area->width() - 10, kWaitMs);
    emit a.area->GetPlayWnd(2)->Sig_DbClickPlayWnd(2);
    QVERIFY(!a.area->IsSelWndMaximized());
    for (int i = 0; i < 4; ++i)
        QVERIFY(a.area->GetPlayWnd(i)->isVisible());
    // Back in the grid, two columns share what margins and gap leave: (802 - 6) / 2 = 398 pixels,
    // just under half of 802, which is 401.
    QTRY_VERIFY_WITH_TIMEOUT(a.area->GetPlayWnd(2)->width() < a.area->width() / 2, kWaitMs);
    // Still the one signal from the single-window case: neither double click in the grid was
    // passed on to the main window.
    QCOMPARE(toMain.count(), 1);
}

void PlayAreaTest::clickSelectsOnceAndDropOnAGapKeepsTheSelection()
{
    Area a;
    QVERIFY(a.area->SetPlayWndNum(4));
    // The spies are set up after the layout change, so they count clicks and drops only.
    QSignalSpy selected(a.area, &CDlgShow::Sig_ChangeSelWnd);
    QSignalSpy updates(a.area, &CDlgShow::Sig_Update);
    emit a.area->GetPlayWnd(1)->Sig_LButtonClickPlayWnd(1);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(updates.count(), 1);
    emit a.area->GetPlayWnd(1)->Sig_LButtonClickPlayWnd(1);  // already selected
    QCOMPARE(selected.count(), 1);

    // Window 3 sits in the right column once the layout has run. Before that its geometry is
    // stale, and the global positions computed from it would point at the wrong place.
    QTRY_VERIFY_WITH_TIMEOUT(a.area->GetPlayWnd(3)->geometry().left() > 100, kWaitMs);
    CPlayWnd* third = a.area->GetPlayWnd(3);
    a.area->ChangeSelWndByGlobalPos(third->mapToGlobal(QPoint(5, 5)));
    QCOMPARE(a.area->GetSelWndIndex(), 3);
    QCOMPARE(selected.last().at(0).toInt(), 3);
    // The two pixels between windows 2 and 3 belong to neither.
    const QPoint gap = a.area->mapToGlobal(QPoint(third->geometry().left() - 1, third->y() + 5));
    // A point that hits no window still emits the selection signal, but with the index already
    // selected. The count goes to 3 (the click, window 3, the gap) while the last index stays 3.
    a.area->ChangeSelWndByGlobalPos(gap);
    QCOMPARE(selected.count(), 3);
    QCOMPARE(selected.last().at(0).toInt(), 3);
    a.area->ChangeSelWndByPlayWnd(a.area->GetPlayWnd(0));
    QCOMPARE(a.area->GetSelWndIndex(), 0);
}

void PlayAreaTest::framesTakeTheSkinColours()
{
    Area a;
    QCOMPARE(a.area->GetFrameColor(), QColor("#21404c"));
    QCOMPARE(a.area->GetSelFrameColor(), QColor("#30b4f0"));
    QVERIFY(a.area->SetPlayWndNum(4));
    QVERIFY(a.area->On_ChangeSelWnd(3));
    // The picture must be taken after the layout has placed the windows; otherwise the sampled
    // pixels would not lie on the frames.
    QTRY_VERIFY_WITH_TIMEOUT(a.area->GetPlayWnd(3)->geometry().left() > 100, kWaitMs);
    const QImage image = a.area->grab().toImage();
    // Reads the pixel just left of a window at half its height, where its frame runs. The
    // coordinates are widget pixels and go into the image unscaled, so they match at a device
    // pixel ratio of 1.
    auto leftOf = [&](int i) {
        const QRect g = a.area->GetPlayWnd(i)->geometry();
        return QColor(image.pixel(g.left() - 1, g.center().y()));
    };
    // The pixel beside window 1 lies between windows 0 and 1, neither selected, so it has the
    // plain colour. The one beside window 3 belongs to the selected window's frame.
    QCOMPARE(leftOf(1), QColor("#21404c"));
    QCOMPARE(leftOf(3), QColor("#30b4f0"));

    QVERIFY(a.area->SetPlayWndNum(1));  // one window: no frame
    QTRY_COMPARE_WITH_TIMEOUT(a.area->GetPlayWnd(0)->geometry(), a.area->rect(), kWaitMs);
}

void PlayAreaTest::startPageFollowsWindowZero()
{
    Area a;
    StartPageWnd* page = a.area->GetStartPageWnd();
    QVERIFY(a.OpenFile(0));
    QVERIFY(a.area->UpdateStartPageWnd());
    QVERIFY(!page->isVisible());
    // A stopped window counts as free for the start page, even though its file has not been closed
    // yet.
    QVERIFY(a.area->GetPlayWnd(0)->Stop());
    QVERIFY(a.area->UpdateStartPageWnd());
    QVERIFY(page->isVisible());
    // Window 0 is emptied before the layout grows, so that only the number of windows can be what
    // hides the page next.
    QVERIFY(a.area->GetPlayWnd(0)->Close());
    QVERIFY(a.area->SetPlayWndNum(4));
    QVERIFY(a.area->UpdateStartPageWnd());
    QVERIFY(!page->isVisible());
    // Nobody calls UpdateStartPageWnd() after this change; the resize that follows has to bring
    // the page back and fit it to the new size.
    QVERIFY(a.area->SetPlayWndNum(1));
    a.area->resize(700, 500);  // every resize decides again
    QTRY_VERIFY_WITH_TIMEOUT(page->isVisible(), kWaitMs);
    QCOMPARE(page->size(), QSize(700, 500));
}

void PlayAreaTest::fileEndIsRelayedOutsideSynchronizedPlay()
{
    Area a;
    QSignalSpy ends(a.area, &CDlgShow::Sig_FileEnd);
    // Window 5 is hidden in the layout of one window, yet its signal comes through with its index
    // unchanged: the relay does not depend on what is shown.
    emit a.area->GetPlayWnd(5)->Sig_FileEnd(5);
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(0).toInt(), 5);
}

void PlayAreaTest::relaysReachTheMainWindow()
{
    Area a;
    QSignalSpy refs(a.area, &CDlgShow::Sig_FileRefCreated);
    QSignalSpy sound(a.area, &CDlgShow::Sig_NetStreamStartSound);
    QSignalSpy invalid(a.area, &CDlgShow::Sig_MarkInvalidFile);
    QSignalSpy errors(a.area, &CDlgShow::Sig_ErrorToStopPlay);
    QSignalSpy opens(a.area, &CDlgShow::Sig_OpenFolder);
    QSignalSpy presses(a.area, &CDlgShow::Sig_MousePressEvent);
    // This relay is direct, so the count can be read right after the emit.
    emit a.area->GetPlayWnd(7)->Sig_FileRefCreated(7);
    QCOMPARE(refs.count(), 1);
    // The three that come from the layers' threads arrive queued, on the GUI thread.
    emit a.area->GetPlayWnd(2)->Sig_NetStreamStartSound(2);
    emit a.area->GetPlayWnd(2)->Sig_MarkInvalidFile("/media/x.mp4", true);
    emit a.area->GetPlayWnd(2)->Sig_ErrorToStopPlay("/media/x.mp4", 5, false);
    // Nothing may have arrived before the event loop runs. A direct connection would already show
    // here, and would run the receivers in the emitting thread.
    QCOMPARE(sound.count() + invalid.count() + errors.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(sound.count() + invalid.count() + errors.count(), 3, kWaitMs);
    QCOMPARE(errors.at(0).at(1).toInt(), 5);
    emit a.area->GetStartPageWnd()->Sig_OpenFolder();
    QCOMPARE(opens.count(), 1);
    // The start page covers the whole area, so a press on it has to be passed on for the area's
    // own press signal to fire.
    QTest::mouseClick(a.area->GetStartPageWnd(), Qt::LeftButton, {}, QPoint(3, 300));
    QCOMPARE(presses.count(), 1);
}

using AreaCall = std::function<QVariant(CDlgShow&)>;
// Makes the function type usable as a test data column, so that each row can carry its own call.
Q_DECLARE_METATYPE(AreaCall)

void PlayAreaTest::refusalValues_data()
{
    // Each row pairs one call with the value that means refusal. QVariant lets rows returning
    // strings, numbers and booleans share one column, and every call meets a fresh area with
    // window 0 selected and nothing open.
    QTest::addColumn<AreaCall>("call");
    QTest::addColumn<QVariant>("refused");
    // Window indices outside 0..15 and a selected window without a medium.
    QTest::newRow("GetWndFilePath(16)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetWndFilePath(16)); })
        << QVariant(QString());
    QTest::newRow("GetWndFilePath(-1)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetWndFilePath(-1)); })
        << QVariant(QString());
    QTest::newRow("GetWndPlayState(16)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetWndPlayState(16)); }) << QVariant(0);
    QTest::newRow("GetWndFileTime(-1)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetWndFileTime(-1)); }) << QVariant(0u);
    QTest::newRow("IsWndHardDecode(16)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.IsWndHardDecode(16)); }) << QVariant(false);
    QTest::newRow("SetWndVolume(16)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.SetWndVolume(16, true, 50, false)); })
        << QVariant(false);
    QTest::newRow("SetWndRenderPrivateData(-1)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.SetWndRenderPrivateData(-1, 1, true)); })
        << QVariant(false);
    QTest::newRow("GetWndImageScaleMode(16)") << AreaCall([](CDlgShow& a) {
        // The 7 is a marker: the row yields false only if the call is refused and also leaves the
        // caller's variable untouched.
        int m = 7;
        return QVariant(a.GetWndImageScaleMode(16, &m) || m != 7);
    }) << QVariant(false);
    QTest::newRow("SetWndTimePos(16)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.SetWndTimePos(16, 1)); })
        << QVariant(false);
    QTest::newRow("OpenInWnd(16)") << AreaCall([](CDlgShow& a) {
        OpenInfo i;
        i.strPath = "/media/clip.mp4";
        return QVariant(a.OpenInWnd(16, &i));
    }) << QVariant(false);
    QTest::newRow("OpenInWnd(null)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.OpenInWnd(0, nullptr)); })
        << QVariant(false);
    QTest::newRow("PlayWnd closed")
        << AreaCall([](CDlgShow& a) { return QVariant(a.PlayWnd(0)); }) << QVariant(false);
    QTest::newRow("StopWnd(16)") << AreaCall([](CDlgShow& a) { return QVariant(a.StopWnd(16)); })
                                 << QVariant(false);
    QTest::newRow("SetRepeatPointA closed")
        << AreaCall([](CDlgShow& a) { return QVariant(a.SetRepeatPointA(3)); }) << QVariant(false);
    QTest::newRow("GetViewMode closed")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetViewMode()); }) << QVariant(-1);
    QTest::newRow("GetWatermarkInfo(null)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetWatermarkInfo(nullptr)); })
        << QVariant(false);
    QTest::newRow("GetPictureInfo(null)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetPictureInfo(nullptr)); })
        << QVariant(false);
    QTest::newRow("GetPictureSize(null)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetPictureSize(nullptr, nullptr)); })
        << QVariant(false);
    QTest::newRow("GetVieParam(null)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetVieParam(nullptr)); })
        << QVariant(false);
    QTest::newRow("PlayOrPause closed")
        << AreaCall([](CDlgShow& a) { return QVariant(a.PlayOrPause()); }) << QVariant(false);
    QTest::newRow("StopByPort(-5)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.StopByPort(-5)); }) << QVariant(false);
    QTest::newRow("On_ConCapPicFail(16)")
        << AreaCall([](CDlgShow& a) { return QVariant(a.On_ConCapPicFail(16)); })
        << QVariant(false);
    QTest::newRow("GetPlayState closed")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetPlayState()); }) << QVariant(0);
    QTest::newRow("GetPlaySpeed closed")
        << AreaCall([](CDlgShow& a) { return QVariant(a.GetPlaySpeed()); }) << QVariant(0);
    QTest::newRow("SetSyncPlayPrecent off")
        << AreaCall([](CDlgShow& a) { return QVariant(a.SetSyncPlayPrecent(0.5)); })
        << QVariant(false);
    // "Off" means that StartSyncPlay() has not run in this area, so there is no common position to
    // read or set.
    QTest::newRow("GetSyncPlayPrecent off") << AreaCall([](CDlgShow& a) {
        double f = 0;
        KNTR4_SYSTEM_TIME t{};
        return QVariant(a.GetSyncPlayPrecent(&f, &t));
    }) << QVariant(false);
    QTest::newRow("GetSyncPlayInfo(null)") << AreaCall([](CDlgShow& a) {
        // The list joins the result for the same reason: a refusal that still filled it would make
        // the row fail.
        std::vector<SyncWndInfo> l;
        FILE_INFO_SYNC r{};
        return QVariant(a.GetSyncPlayInfo(l, &r, nullptr) || !l.empty());
    }) << QVariant(false);
}

void PlayAreaTest::refusalValues()
{
    QFETCH(AreaCall, call);
    QFETCH(QVariant, refused);
    Area a;
    QSignalSpy controls(a.area, &CDlgShow::Sig_UpdateCtrlStatus);
    const QVariant result = call(*a.area);
    QCOMPARE(result, refused);
    // A refusal must leave no trace, neither an update of the controls nor a play or stop call to
    // the engine.
    QCOMPARE(controls.count(), 0);
    QCOMPARE(K().Count("Kntr4_Play"), 0);
    QCOMPARE(K().Count("Kntr4_Stop"), 0);
}

void PlayAreaTest::playOrPauseFollowsTheSelectedWindow()
{
    Area a;
    OpenInfo info;
    info.nMediaType = 1;
    info.strPath = "/media/clip.mp4";
    // Opening through the window itself, not through the area, leaves the file opened but not
    // playing, which is state 4.
    QVERIFY(a.area->GetPlayWnd(0)->Open(&info));  // opened, not started
    // The toggle does not start such a window: it is refused and the state stays 4. After
    // PlayWnd() it swings between 2, paused, and 1, playing.
    QVERIFY(!a.area->PlayOrPause());
    QCOMPARE(a.area->GetPlayState(), 4);
    QVERIFY(a.area->PlayWnd(0));
    QVERIFY(!a.area->PlayWnd(0));  // already playing
    QVERIFY(a.area->PlayOrPause());
    QCOMPARE(a.area->GetPlayState(), 2);
    QVERIFY(a.area->PlayOrPause());
    QCOMPARE(a.area->GetPlayState(), 1);
    QVERIFY(a.area->StopWnd(0));
    QVERIFY(a.area->PlayOrPause());  // a stopped window starts again
    QCOMPARE(a.area->GetPlayState(), 1);
}

void PlayAreaTest::playOrPauseAllResumesOnlyWhatItPaused()
{
    Area a;
    QVERIFY(a.area->SetPlayWndNum(4));
    for (int i = 0; i < 3; ++i)
        QVERIFY(a.OpenFile(i));
    // Window 1 is paused on its own first, to tell it apart from those the area pauses next.
    QVERIFY(a.area->GetPlayWnd(1)->Pause());  // paused by the user
    QVERIFY(a.area->PlayOrPauseAll());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(a.area->GetWndPlayState(i), 2);
    // The second call resumes windows 0 and 2, which the first call had paused. Window 1 was
    // paused before and stays so, and window 3 never held a file.
    QVERIFY(a.area->PlayOrPauseAll());
    QCOMPARE(a.area->GetWndPlayState(0), 1);
    QCOMPARE(a.area->GetWndPlayState(1), 2);
    QCOMPARE(a.area->GetWndPlayState(2), 1);
    QCOMPARE(a.area->GetWndPlayState(3), 0);
}

void PlayAreaTest::closeByFilePathClosesEveryWindowShowingIt()
{
    Area a;
    QVERIFY(a.area->SetPlayWndNum(4));
    QVERIFY(a.OpenFile(0, "/media/a.mp4"));
    QVERIFY(a.OpenFile(1, "/media/b.mp4"));
    QVERIFY(a.OpenFile(2, "/media/a.mp4"));
    OpenInfo info;
    info.nMediaType = 1;
    info.strPath = "/media/a.mp4";
    QVERIFY(a.area->GetPlayWnd(3)->Open(&info));  // only opened: kept
    // Set up after the opens, so that only the closing counts. Two windows close, yet the controls
    // are updated once.
    QSignalSpy controls(a.area, &CDlgShow::Sig_UpdateCtrlStatus);
    QVERIFY(a.area->CloseByFilePath("/media/a.mp4"));
    QCOMPARE(controls.count(), 1);
    QCOMPARE(a.area->GetWndPlayState(0), 0);
    QCOMPARE(a.area->GetWndPlayState(1), 1);
    QCOMPARE(a.area->GetWndPlayState(2), 0);
    QCOMPARE(a.area->GetWndPlayState(3), 4);
    // A path that no window shows is no failure: the call returns true but sends no further
    // update.
    QVERIFY(a.area->CloseByFilePath("/media/none.mp4"));
    QCOMPARE(controls.count(), 1);
}

void PlayAreaTest::streamIsRefusedForSynchronizedPlay()
{
    Area a;
    QVERIFY(a.area->SetPlayWndNum(4));
    QVERIFY(a.OpenFile(0));
    OpenInfo stream;
    stream.nMediaType = 2;
    stream.strPath = "rtsp://127.0.0.1:8554/cam";
    QVERIFY(a.area->GetPlayWnd(1)->Open(&stream));
    // The fake stands for the network here, so the test hands over the stream's data itself.
    // Window 1 has to be playing before the synchronised start, or the refusal could come from an
    // unready window.
    FakeRavlink::Get().Deliver(0, {'v', '=', '0', '\r', '\n'});
    PlayWndTestBench::Drain();
    QTRY_COMPARE_WITH_TIMEOUT(a.area->GetWndPlayState(1), 1, kWaitMs);
    // Drops the calls made while opening, so the counts below belong to StartSyncPlay() alone.
    K().ClearCalls();
    QVERIFY(!a.area->StartSyncPlay());
    QVERIFY(!a.area->IsSyncPlay());
    QTRY_VERIFY_WITH_TIMEOUT(
        OpenBoxTexts().contains("Files has no synchronous time, can not play!"), kWaitMs);
    // The stream has to be noticed before any file is closed or put into a group; only then can
    // window 0 play on undisturbed.
    QCOMPARE(K().Count("Kntr4_CloseFile") + K().Count("Kntr4_SetSycGroup"), 0);
    QCOMPARE(a.area->GetWndPlayState(0), 1);
    CloseBoxes();
}

// Two windows on stamped clips (whose recorder times the helper reads from the files) over the
// fake layers, with the fake's answer to `failing` set to failure once they play.
struct SyncPair : Area {
    bool Start(const std::string& failing)
    {
        // The chain runs from left to right and stops at the first failure: the clips must exist
        // before they are opened, and four windows must be laid out before the second is used. The
        // two stamps lie 2 seconds apart.
        if (!dir.isValid() ||
            !testenv::StampedCopy(dir.filePath("a.mp4"), "2024-03-04T05:06:07Z") ||
            !testenv::StampedCopy(dir.filePath("b.mp4"), "2024-03-04T05:06:09Z") ||
            !area->SetPlayWndNum(4) || !OpenFile(0, dir.filePath("a.mp4")) ||
            !OpenFile(1, dir.filePath("b.mp4")))
            return false;
        // The failure is set only after both files play. Set earlier, a failing Kntr4_OpenFile
        // would already break the opens above.
        K().SetResult(failing, 0);
        return area->StartSyncPlay();
    }

    QTemporaryDir dir;
};

void PlayAreaTest::syncReopenFailureIsReported()
{
    SyncPair pair;
    // The start itself reports success even though neither file opens again; the failure reaches
    // the user through the box.
    QVERIFY(pair.Start("Kntr4_OpenFile"));
    // Exactly one label may match: both paths are gathered in one text, not one box per file.
    QTRY_VERIFY_WITH_TIMEOUT(OpenBoxTexts().filter("could not be opened again").size() == 1,
                             kWaitMs);
    const QString text = OpenBoxTexts().filter("could not be opened again").first();
    QVERIFY(text.contains(pair.dir.filePath("a.mp4")));
    QVERIFY(text.contains(pair.dir.filePath("b.mp4")));
    std::vector<SyncWndInfo> list;
    FILE_INFO_SYNC r1{};
    FILE_INFO_SYNC r2{};
    // The query succeeds but lists no window, since none was left to join, and the selected window
    // ends up empty.
    QVERIFY(pair.area->GetSyncPlayInfo(list, &r1, &r2));
    QVERIFY(list.empty());
    QCOMPARE(pair.area->GetPlayState(), 0);
    CloseBoxes();
}

void PlayAreaTest::windowRefusedByTheGroupPlaysOnAlone()
{
    SyncPair pair;
    // Here the files open again and only joining the group fails, so each window goes on playing
    // by itself and no message is shown.
    QVERIFY(pair.Start("Kntr4_SetSycGroup"));
    std::vector<SyncWndInfo> list;
    FILE_INFO_SYNC r1{};
    FILE_INFO_SYNC r2{};
    QVERIFY(pair.area->GetSyncPlayInfo(list, &r1, &r2));
    QVERIFY(list.empty());
    for (int i : {0, 1}) {
        QCOMPARE(pair.area->GetWndPlayState(i), 1);
        QVERIFY(!pair.area->GetPlayWnd(i)->IsSyncGroup());
        QVERIFY(!pair.area->IsSyncWndActive(i));
    }
    QVERIFY(OpenBoxTexts().isEmpty());
}

void PlayAreaTest::pictureInfoTakesTheEngineSize()
{
    Area a;
    QVERIFY(a.OpenFile(0, "/media/p.mp4"));
    PictureInfo info;
    QVERIFY(a.area->GetPictureInfo(&info));
    QCOMPARE(info.strFilePath, QString("/media/p.mp4"));
    QCOMPARE(info.nFrameRate, -1);
    QCOMPARE(QSize(info.nWidth, info.nHeight), QSize(0, 0));  // no frame shown yet
    // Still no frame has been shown; the size now comes from the engine, which the fake reports as
    // in use.
    K().decodeEngine = 1;
    QVERIFY(a.area->GetPictureInfo(&info));
    QCOMPARE(QSize(info.nWidth, info.nHeight), QSize(640, 480));
}

void PlayAreaTest::capturePiecesReachTheSelectedWindow()
{
    Area a;
    QCOMPARE(a.area->CapPic(0, QDir::tempPath()), 0);  // nothing shown
    QVERIFY(!a.area->IsConCapturing());
    QVERIFY(a.OpenFile(0));
    QTemporaryDir folder;
    // Neither "run" nor "pictures" exists yet, so starting the capture has to create the whole
    // path.
    const QString target = folder.path() + "/run/pictures";
    QVERIFY(a.area->StartConCapPic(true, 0, 1, 3, target, 1));
    QVERIFY(QDir(target).exists());
    QVERIFY(a.area->IsConCapturing());
    QVERIFY(a.area->On_ConCapPicFail(0));  // the worker's failure ends the window's run
    QVERIFY(!a.area->IsConCapturing());
}

// Provides the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PlayAreaTest)
#include "PlayAreaTest.moc"
