// The windowed synchronized-play panel: what a new set shows, dragging the red line to seek (and
// the recorder time the seek carries), the zoom slider, the file-name labels following the rows,
// and emptying the panel.
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include "CLanguageParser.h"
#include "FakeSyncPlayHost.h"
#include "SyncPlayProgressDlg.h"

// Sig_SyncPlayLocate carries this pointer as its second argument, and a QSignalSpy can record it
// only as a declared meta-type.
Q_DECLARE_METATYPE(KNTR4_SYSTEM_TIME*)

namespace {

constexpr int kWaitMs = 5000;

// Sends one mouse event straight to `widget`, whatever child lies under `pos`. As in real Qt
// events, a move names no button of its own, and `held` gives the buttons down after the event:
// the left one for press and move, none for a release.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

// Every test gets a new panel from init() and usually fills it through Load(). The tests then
// drive the panel with mouse events, slider values or player ticks and read the result from its
// labels, scroll bars and ruler.
class SyncPlayProgressDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void newSetShowsFilesAndPosition();
    void refusedSetsChangeNothing();
    void dragRedLineSeeksWithRecorderTime();
    void releaseOffTheRulerDoesNotSeek();
    void zoomSliderAndButtons();
    void fileLabelsFollowRows();
    void resetHidesFloatingLabels();

private:
    bool Load(const std::vector<SyncRulerFile>& files);
    QLabel* Label(const char* name) { return m_pDlg->findChild<QLabel*>(name); }
    QScrollBar* BarsHScroll()
    {
        // The bars' scroll bar stands for the view position, and the zoom test checks that the
        // ruler strip keeps the same value.
        return m_pDlg->findChild<QScrollArea*>("m_pScrollAreaTimes")->horizontalScrollBar();
    }
    // The dialog point over ruler column `column` (of the visible part).
    QPoint RulerPoint(int column)
    {
        // The scroll area is mapped, not its content, so the column counts from the left edge of
        // what is visible. At zoom 1 the ruler is as wide as the viewport, and the two counts
        // agree. Row 10 lies inside the ruler strip.
        auto* area = m_pDlg->findChild<QScrollArea*>("m_pScrollAreaRuler");
        return area->mapTo(m_pDlg, QPoint(column, 10));
    }

    // The panel is given a pointer to this member, so it must outlive the panel. cleanup() deletes
    // the panel first.
    FakeSyncPlayHost m_host;
    SyncPlayProgressDlg* m_pDlg = nullptr;
    // The ranges of the set's first and last file, filled by Load(). As members they stay
    // available for later calls within a test.
    FILE_INFO_SYNC m_first{};
    FILE_INFO_SYNC m_second{};
};

void SyncPlayProgressDlgTest::initTestCase()
{
    qRegisterMetaType<KNTR4_SYSTEM_TIME*>();
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void SyncPlayProgressDlgTest::init()
{
    // Starts each test with a host that has seen no calls from the test before.
    m_host = FakeSyncPlayHost();
    m_pDlg = new SyncPlayProgressDlg();
    QVERIFY(!m_pDlg->SetMainWnd(nullptr));
    QVERIFY(m_pDlg->SetMainWnd(&m_host));
    QVERIFY(m_pDlg->Init());
    m_pDlg->resize(1000, 147);
    m_pDlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pDlg));
    // The layout may settle only after the window is exposed. The tests take the ruler's width
    // from this viewport and use columns up to 300, so nothing may be loaded before it has its
    // real width.
    QTRY_VERIFY_WITH_TIMEOUT(m_pDlg->GetViewportWidth() > 700, kWaitMs);
}

// Qt Test calls this after each test, failed ones included, so the panel is freed here and not in
// the tests.
void SyncPlayProgressDlgTest::cleanup()
{
    delete m_pDlg;
    m_pDlg = nullptr;
}

// `files` must not be empty, as front() and back() are read unchecked. With a single file both
// ranges are the same.
bool SyncPlayProgressDlgTest::Load(const std::vector<SyncRulerFile>& files)
{
    m_first = FILE_INFO_SYNC{files.front().stBeginTime, files.front().stEndTime};
    m_second = FILE_INFO_SYNC{files.back().stBeginTime, files.back().stEndTime};
    return m_pDlg->SetSyncInfo(&files, &m_first, &m_second);
}

void SyncPlayProgressDlgTest::form()
{
    QCOMPARE(m_pDlg->height(), 147);
    QVERIFY(m_pDlg->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(Label("m_pLabelSyncPlayTitle")->size(), QSize(180, 32));
    QCOMPARE(Label("m_pLabelPlayPosSysTime")->size(), QSize(98, 14));
    QCOMPARE(Label("m_pLabelPlayPosRedLine")->size(), QSize(15, 120));
    auto* slider = m_pDlg->findChild<QSlider*>("m_pSliderRulerScale");
    // The slider covers just the scales that SetRulerScale accepts; the zoom test sees 0 and 51
    // refused.
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 50);
    QCOMPARE(slider->value(), 1);
    QCOMPARE(slider->focusPolicy(), Qt::NoFocus);
    auto* vertical = m_pDlg->findChild<QScrollArea*>("m_pScrollAreaTimes")->verticalScrollBar();
    // One step scrolls one row: the bar image is 33 pixels high per file.
    QCOMPARE(vertical->singleStep(), 33);
    // Without files there is nothing to draw.
    QVERIFY(!m_pDlg->DrawTimeRuler());
}

void SyncPlayProgressDlgTest::newSetShowsFilesAndPosition()
{
    // The first argument is the file's index and the last two are its begin and end hours. Index 2
    // is therefore shown as number 3, even though it is the only file and fills the first label.
    QVERIFY(Load({DayFile(2, "/rec/front door.mp4", 6, 12)}));
    QCOMPARE(Label("m_pLabelSyncPlayTitle")->text(), QString("  Synchronous Play(1)"));
    QCOMPARE(Label("m_pLabelFileName_0")->text(), QString("  3.  front door.mp4"));
    QCOMPARE(Label("m_pLabelFileName_0")->toolTip(), QString("front door.mp4"));
    QCOMPARE(Label("m_pLabelFileName_1")->text(), QString());
    QCOMPARE(Label("m_pLabelFileName_2")->toolTip(), QString());
    // One file still gives an image of three rows, 3 * 33 = 99, matching the three name labels.
    QCOMPARE(m_pDlg->Ruler().BarImage().height(), 99);
    QCOMPARE(m_pDlg->Ruler().RulerWidth(), m_pDlg->GetViewportWidth());
    QVERIFY(Label("m_pLabelPlayPosRedLine")->isVisible());
    // The line starts at the first file's begin: a quarter of the ruler.
    QCOMPARE(Label("m_pLabelPlayPosSysTime")->text(), QString("2024/03/05 06:00:00"));
    // The ruler runs from 00:00:00 to 23:59:59, which is 86399 seconds, and 06:00 is second 21600.
    // On a ruler 900 pixels wide that is column 225.
    const int x = static_cast<int>(m_pDlg->Ruler().RulerWidth() * (21600.0 / 86399.0));
    const int ox = RulerPoint(0).x();
    // The line's label is 15 pixels wide and starts 6 left of the column. The time label is 98
    // wide, so starting 49 left centres it.
    QCOMPARE(Label("m_pLabelPlayPosRedLine")->pos(), QPoint(ox + x - 6, 13));
    QCOMPARE(Label("m_pLabelPlayPosSysTime")->pos(), QPoint(ox + x - 49, 1));
    // At the end of the day the time label stays inside the panel.
    const KNTR4_SYSTEM_TIME late = RecorderTime(2024, 3, 5, 23, 59, 0);
    QVERIFY(m_pDlg->SetCurPlayTime(&late));
    // Centred on 23:59 the label would stick out on the right, so it is held at 1000 - 99 = 901,
    // where its 98 pixels still fit.
    QCOMPARE(Label("m_pLabelPlayPosSysTime")->x(), m_pDlg->width() - 99);
    QCOMPARE(BarsHScroll()->value(), 0);
    // A time off the ruler leaves the line where it was.
    const QPoint before = Label("m_pLabelPlayPosRedLine")->pos();
    const KNTR4_SYSTEM_TIME nextDay = RecorderTime(2024, 3, 6, 1, 0, 0);
    // The call still reports success for a time outside the drawn day; only the line stays put.
    QVERIFY(m_pDlg->SetCurPlayTime(&nextDay));
    QCOMPARE(Label("m_pLabelPlayPosRedLine")->pos(), before);
}

void SyncPlayProgressDlgTest::refusedSetsChangeNothing()
{
    QVERIFY(Load({DayFile(0, "/rec/a.mp4", 6, 12), DayFile(1, "/rec/b.mp4", 8, 9)}));
    const QString title = Label("m_pLabelSyncPlayTitle")->text();
    // A valid list that differs from the loaded one, so a refusal can come only from the ranges,
    // and any part taken over would show in the title or the labels.
    const std::vector<SyncRulerFile> files = {DayFile(0, "/rec/c.mp4", 1, 2)};
    QVERIFY(!m_pDlg->SetSyncInfo(&files, nullptr, &m_second));
    QVERIFY(!m_pDlg->SetSyncInfo(&files, &m_first, nullptr));
    // A recorder time of 1998 against 2024: far more days than the ruler draws.
    FILE_INFO_SYNC bogus{RecorderTime(1998, 1, 1, 0, 0, 0), RecorderTime(1998, 1, 1, 0, 0, 1)};
    QVERIFY(!m_pDlg->SetSyncInfo(&files, &bogus, &m_second));
    QCOMPARE(Label("m_pLabelSyncPlayTitle")->text(), title);
    QCOMPARE(Label("m_pLabelFileName_1")->text(), QString("  2.  b.mp4"));
}

void SyncPlayProgressDlgTest::dragRedLineSeeksWithRecorderTime()
{
    QVERIFY(Load({DayFile(0, "/rec/a.mp4", 6, 12), DayFile(4, "/rec/b.mp4", 9, 18)}));
    QSignalSpy located(m_pDlg, &SyncPlayProgressDlg::Sig_SyncPlayLocate);
    KNTR4_SYSTEM_TIME seen{};
    // The spy keeps only the pointer, so the time it points to is copied while the signal is being
    // emitted.
    connect(m_pDlg, &SyncPlayProgressDlg::Sig_SyncPlayLocate, this,
            [&seen](double, KNTR4_SYSTEM_TIME* time) { seen = *time; });
    QLabel* line = Label("m_pLabelPlayPosRedLine");
    // Near the middle of the 15-pixel line and within the top 20 pixels where it can be gripped.
    const QPoint grip = line->pos() + QPoint(7, 5);
    SendMouse(m_pDlg, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    const int half = m_pDlg->Ruler().RulerWidth() / 2;
    SendMouse(m_pDlg, QEvent::MouseMove, RulerPoint(half), Qt::LeftButton);
    // The line goes through the recorder time, whose whole seconds may cost a pixel.
    const int dragged = line->x();
    QVERIFY(qAbs(dragged - (RulerPoint(half).x() - 6)) <= 1);
    // While the user holds the line, the player's ticks do not move it.
    const KNTR4_SYSTEM_TIME tick = RecorderTime(2024, 3, 5, 7, 0, 0);
    QVERIFY(!m_pDlg->SetCurPlayTime(&tick));
    QCOMPARE(line->x(), dragged);
    // Moving only shows the new position; the seek is sent once, on release.
    QCOMPARE(located.count(), 0);
    SendMouse(m_pDlg, QEvent::MouseButtonRelease, RulerPoint(half), Qt::NoButton);
    QCOMPARE(located.count(), 1);
    const double fraction = located.at(0).at(0).toDouble();
    // The fraction comes from the released column itself and not from the recorder time, so it is
    // free of the rounding to whole seconds.
    QCOMPARE(fraction, static_cast<double>(half) / m_pDlg->Ruler().RulerWidth());
    // The middle of the day, to within the two minutes that one pixel covers.
    QCOMPARE(seen.dwYear, 2024);
    QCOMPARE(seen.dwDay, 5);
    const int minuteOfDay = seen.dwHour * 60 + seen.dwMin;
    QVERIFY2(qAbs(minuteOfDay - 12 * 60) <= 2, qPrintable(QString::number(minuteOfDay)));
    // After the release the next tick shows the real position again.
    QVERIFY(m_pDlg->SetCurPlayTime(&tick));
    QCOMPARE(Label("m_pLabelPlayPosSysTime")->text(), QString("2024/03/05 07:00:00"));
}

void SyncPlayProgressDlgTest::releaseOffTheRulerDoesNotSeek()
{
    QVERIFY(Load({DayFile(0, "/rec/a.mp4", 6, 12)}));
    QSignalSpy located(m_pDlg, &SyncPlayProgressDlg::Sig_SyncPlayLocate);
    QLabel* line = Label("m_pLabelPlayPosRedLine");
    const QPoint start = line->pos();
    SendMouse(m_pDlg, QEvent::MouseButtonPress, start + QPoint(7, 5), Qt::LeftButton);
    // Row 140 is still inside the panel's 147 pixels, so the events reach a valid place that is
    // merely not the ruler.
    const QPoint offRuler(RulerPoint(300).x(), 140);  // over the bars, below the ruler strip
    SendMouse(m_pDlg, QEvent::MouseMove, offRuler, Qt::LeftButton);
    QCOMPARE(line->pos(), start);
    // Releasing here has to end the drag without a seek. If the panel still thought the line was
    // held, the tick below would be refused.
    SendMouse(m_pDlg, QEvent::MouseButtonRelease, offRuler, Qt::NoButton);
    QCOMPARE(located.count(), 0);
    // Dragging has ended: ticks move the line again.
    const KNTR4_SYSTEM_TIME tick = RecorderTime(2024, 3, 5, 8, 0, 0);
    QVERIFY(m_pDlg->SetCurPlayTime(&tick));
    // The line started at the file's begin, 06:00, so a tick at 08:00 must land further right.
    QVERIFY(line->pos() != start);
    // A press below the line's 20-pixel grip does not start a drag.
    SendMouse(m_pDlg, QEvent::MouseButtonPress, line->pos() + QPoint(7, 25), Qt::LeftButton);
    // Column 100 is on the ruler, so this release would seek if the press had started a drag.
    SendMouse(m_pDlg, QEvent::MouseButtonRelease, RulerPoint(100), Qt::NoButton);
    QCOMPARE(located.count(), 0);
}

void SyncPlayProgressDlgTest::zoomSliderAndButtons()
{
    QVERIFY(Load({DayFile(0, "/rec/a.mp4", 6, 12)}));
    // The ruler's width at scale 1; the widths below are multiples of it until the upper limit
    // applies.
    const int base = m_pDlg->Ruler().BaseWidth();
    auto* slider = m_pDlg->findChild<QSlider*>("m_pSliderRulerScale");
    auto* plus = m_pDlg->findChild<QPushButton*>("m_pBtnRulerPlus");
    auto* minus = m_pDlg->findChild<QPushButton*>("m_pBtnRulerMinus");
    minus->click();  // already at 1
    QCOMPARE(slider->value(), 1);
    plus->click();
    QCOMPARE(slider->value(), 2);
    QCOMPARE(m_pDlg->Ruler().RulerWidth(), base * 2);
    QCOMPARE(m_pDlg->Ruler().ZoomLevel(), 0);
    slider->setValue(4);
    QCOMPARE(m_pDlg->Ruler().ZoomLevel(), 1);
    QCOMPARE(m_pDlg->Ruler().RulerImage().width(), base * 4);
    // The first position after a zoom centres the view on it.
    const KNTR4_SYSTEM_TIME noon = RecorderTime(2024, 3, 5, 12, 0, 0);
    QVERIFY(m_pDlg->SetCurPlayTime(&noon));
    // Noon is second 43200 of 86399. With a base of 900 the ruler is 3600 wide and noon falls on
    // column 1800; half a viewport less, the scroll value is 1350.
    const int x = static_cast<int>(base * 4 * (43200.0 / 86399.0));
    QCOMPARE(BarsHScroll()->value(), x - m_pDlg->GetViewportWidth() / 2);
    // The ruler strip scrolls with the bars.
    QCOMPARE(m_pDlg->findChild<QScrollArea*>("m_pScrollAreaRuler")->horizontalScrollBar()->value(),
             BarsHScroll()->value());
    slider->setValue(50);
    // The viewport is wider than 700 pixels, so fifty times the base would exceed 35000. The
    // ruler's width stops at 30000 instead.
    QCOMPARE(m_pDlg->Ruler().RulerWidth(), 30000);
    QCOMPARE(m_pDlg->Ruler().ZoomLevel(), 3);
    plus->click();
    QCOMPARE(slider->value(), 50);
    QVERIFY(!m_pDlg->SetRulerScale(51));
    QVERIFY(!m_pDlg->SetRulerScale(0));
    // A new set after a zoomed one starts at zoom 1 and the viewport's width.
    QVERIFY(Load({DayFile(0, "/rec/b.mp4", 8, 9)}));
    QCOMPARE(slider->value(), 1);
    QCOMPARE(m_pDlg->Ruler().ZoomValue(), 1);
    QCOMPARE(m_pDlg->Ruler().RulerWidth(), m_pDlg->GetViewportWidth());
    QCOMPARE(m_pDlg->Ruler().RulerImage().width(), m_pDlg->GetViewportWidth());
}

void SyncPlayProgressDlgTest::fileLabelsFollowRows()
{
    // Six files against three labels, so the labels have to show a window of the list that moves
    // with the scroll bar.
    std::vector<SyncRulerFile> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(DayFile(i, QString("/rec/f%1.mp4").arg(i), i + 1, i + 2));
    QVERIFY(Load(files));
    QCOMPARE(m_pDlg->Ruler().BarImage().height(), 6 * 33);
    QScrollBar* vertical =
        m_pDlg->findChild<QScrollArea*>("m_pScrollAreaTimes")->verticalScrollBar();
    // The scroll range is set once the layout has run, and setValue would cut 64 down to a smaller
    // maximum.
    QTRY_VERIFY_WITH_TIMEOUT(vertical->maximum() >= 64, kWaitMs);
    vertical->setValue(64);
    // The top row is the nearest one: 64 is closer to 66, the start of row 2, than to 33. The
    // value 40 below is closer to 33 and gives row 1.
    QCOMPARE(Label("m_pLabelFileName_0")->text(), QString("  3.  f2.mp4"));
    QCOMPARE(Label("m_pLabelFileName_2")->text(), QString("  5.  f4.mp4"));
    vertical->setValue(40);
    QCOMPARE(Label("m_pLabelFileName_0")->text(), QString("  2.  f1.mp4"));
    // Letting go of the bar snaps it to a whole row, from 40 back to 33, so that the labels line
    // up with the bars.
    QVERIFY(m_pDlg->On_VScrollBarSliderRelease());
    QCOMPARE(vertical->value(), 33);
    // A value beyond the bar's maximum is refused.
    QVERIFY(!m_pDlg->On_VScrollBarValueChange(vertical->maximum() + 1));
}

void SyncPlayProgressDlgTest::resetHidesFloatingLabels()
{
    QVERIFY(Load({DayFile(0, "/rec/a.mp4", 6, 12)}));
    // Kept to show that a reset empties the file list and hides the floating labels but leaves the
    // drawn bars as they were.
    const QImage bars = m_pDlg->Ruler().BarImage().toImage();
    QVERIFY(m_pDlg->ResetSyncInfo());
    QVERIFY(!Label("m_pLabelPlayPosRedLine")->isVisible());
    QVERIFY(!Label("m_pLabelPlayPosSysTime")->isVisible());
    QVERIFY(m_pDlg->Ruler().Files().empty());
    QCOMPARE(m_pDlg->Ruler().BarImage().toImage(), bars);
    // The range of the loaded set, in 2024, has given way to one that begins in 1998.
    QCOMPARE(m_pDlg->Ruler().FirstRange().stBeginTime.dwYear, 1998);
}

QTEST_MAIN(SyncPlayProgressDlgTest)
#include "SyncPlayProgressDlgTest.moc"
