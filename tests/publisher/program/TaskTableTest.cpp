// The task table area: rows and their URLs per protocol, the play/pause toggle per state, state
// reports, Delete, Clear and Copy, and the context menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <string>

#include "ElidedLabel.h"
#include "ProgramTestKit.h"
#include "QPlayButton.h"
#include "QTableWidgetEx.h"
#include "WidgetDataArea.h"
#include "probe/LocalIpv4.h"
#include "probe/PortConfig.h"

using namespace programtest;
using mediaprobe::PUBLISH_FAIL;
using mediaprobe::PUBLISH_PAUSE;
using mediaprobe::PUBLISH_STARTING;
using mediaprobe::PUBLISH_SUCCESS;
using mediaprobe::STTASKINFO;

namespace {

// The URL cases are built on the address the machine has during the run, so they hold no fixed
// host. The string starts empty and GetLocalIpv4 fills it in place.
QString Address()
{
    std::string address;
    mediaprobe::GetLocalIpv4(address);
    return QString::fromStdString(address);
}

// Each test gets a fixture and a fresh WidgetDataArea of its own, while the port settings live in
// a shared instance and are set again every time. The tests play both outside parts: they press
// the mouse like the user and hand in state reports like the tasks. Signal spies then show what
// the area asked for.
class TaskTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A QApplication has to exist before the first widget is built.
        EnsureApp();
        mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
        // Three different ports, so a URL that took the port of another protocol fails the
        // comparison.
        ports->SetRtspPort(8601);
        ports->SetHttpPort(8602);
        ports->SetRtmpPort(8603);
        area = std::make_unique<WidgetDataArea>();
        // A fatal failure in SetUp keeps the test body from running, so no test works on an area
        // whose Init failed.
        ASSERT_TRUE(area->Init());
        // The height leaves free space below one or two rows, which some tests press at 5 pixels
        // above the viewport's lower edge. The width is also the narrow case of the column test.
        area->resize(700, 300);
        area->show();
    }

    QTableWidgetEx* Table() const { return area->Table(); }
    // A press of `button` in the middle of a cell's widget, as the user does it.
    void PressCell(int row, int column, Qt::MouseButton button)
    {
        // The cell widgets take their places when the view lays them out.
        QCoreApplication::processEvents();
        // visualRect answers in viewport coordinates, so the click has to go to the viewport and
        // not to the table itself.
        const QRect cell = Table()->visualRect(Table()->model()->index(row, column));
        QTest::mouseClick(Table()->viewport(), button, {}, cell.center());
    }
    void Report(int taskId, int state, bool remove = false)
    {
        // STTASKINFO takes the state first and the task id second, the reverse of this helper's
        // parameters. Both are plain ints here, so a swap would still compile.
        area->OnUpdateTable(STTASKINFO{state, taskId, remove});
    }

    // Built in SetUp and not as a plain member, because a member would be constructed before
    // EnsureApp has run.
    std::unique_ptr<WidgetDataArea> area;
};

TEST_F(TaskTableTest, NewRowShowsItsTaskWithTheUrlOfItsProtocol)
{
    struct Case {
        int kind;
        int publishType;
        QString name;
        QString protocol;
        QString url;
    };
    const QString host = Address();
    // The publish type chooses protocol and port, and for type 2 the kind chooses the folder: kind
    // 0 gives ":8601/vod/cam1", kinds 1 and 2 give ":8601/live/...". Type 1 is served over the
    // HTTP port as "d1.m3u8" without a folder. Type 5 leaves the protocol cell empty and its URL
    // has neither scheme nor port.
    const Case cases[] = {
        {0, 2, "cam1", "RTSP", "rtsp://" + host + ":8601/vod/cam1"},
        {1, 2, "n1", "RTSP", "rtsp://" + host + ":8601/live/n1"},
        {2, 2, "d2", "RTSP", "rtsp://" + host + ":8601/live/d2"},
        {2, 1, "d1", "HLS", "http://" + host + ":8602/d1.m3u8"},
        {0, 8, "r1", "RTMP", "rtmp://" + host + ":8603/live/r1"},
        {0, 5, "x1", "", host + "x1"},
    };
    // Anchored at both ends, so the whole cell must have this shape. The value itself is not
    // compared, as it depends on when the row was added.
    const QRegularExpression time(R"(^\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d$)");
    QSignalSpy count(area.get(), &WidgetDataArea::SigTaskCountZero);
    int row = 0;
    for (const Case& c : cases) {
        // Task ids start at 40 so that they differ from the row numbers: row 0 holds task 40 and
        // row 5 holds task 45. Code that confused the two would fail below.
        area->OnAddItem(c.kind, 40 + row, "Task " + c.name, c.publishType, c.name);
        ASSERT_EQ(Table()->rowCount(), row + 1);
        EXPECT_EQ(area->CellText(row, WidgetDataArea::COL_NAME), "Task " + c.name);
        // Not failed: the task has not reported yet.
        EXPECT_EQ(area->CellText(row, WidgetDataArea::COL_STATE), "Starting");
        EXPECT_EQ(area->CellText(row, WidgetDataArea::COL_PROTOCOL), c.protocol);
        EXPECT_EQ(area->CellText(row, WidgetDataArea::COL_URL), c.url);
        EXPECT_TRUE(time.match(area->CellText(row, WidgetDataArea::COL_TIME)).hasMatch());
        QPlayButton* toggle = area->PlayButton(row);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->GetTaskId(), 40 + row);
        EXPECT_EQ(toggle->GetState(), PUBLISH_STARTING);
        // The toggle has no picture until a report brings a state that can be toggled.
        EXPECT_TRUE(toggle->pixmap().isNull());
        ++row;
    }
    // Adding rows neither shows a URL nor counts.
    EXPECT_TRUE(area->UrlField()->text().isEmpty());
    EXPECT_FALSE(area->CopyButton()->isEnabled());
    EXPECT_EQ(count.count(), 0);
}

TEST_F(TaskTableTest, ColumnsFitTheAreaAndTheUrlColumnTakesTheRest)
{
    // At 34 characters the name makes the URL too long for its column in the narrow area, yet it
    // fits in the wide one.
    const QString name = "entrance-hall-camera-number-twelve";
    area->OnAddItem(1, 7, "Task", 2, name);
    const auto* url = qobject_cast<ElidedLabel*>(Table()->cellWidget(0, WidgetDataArea::COL_URL));
    ASSERT_NE(url, nullptr);
    // text() keeps the full URL however narrow the label gets; ShownText() is the part that is
    // displayed.
    const QString whole = url->text();
    EXPECT_EQ(url->toolTip(), whole);

    // Widths of the columns before the URL column, 523 pixels in sum. A viewport of 700 would
    // leave 177 for the URL and one of 1400 would leave 877.
    const int fixed[] = {70, 152, 77, 93, 131};
    for (const int width : {700, 1400}) {
        area->resize(width, 300);
        // The layout has to run before the viewport's width is read, or the old width would be
        // used for the sums.
        QCoreApplication::processEvents();
        const int viewport = Table()->viewport()->width();
        int used = 0;
        for (int column = 0; column < WidgetDataArea::COL_URL; ++column) {
            EXPECT_EQ(Table()->columnWidth(column), fixed[column]) << column;
            used += fixed[column];
        }
        // No sideways scrolling: the URL column ends at the table's right edge.
        EXPECT_EQ(Table()->horizontalHeader()->length(), viewport) << width;
        EXPECT_EQ(Table()->columnWidth(WidgetDataArea::COL_URL), viewport - used) << width;
        EXPECT_EQ(Table()->horizontalScrollBar()->maximum(), 0) << width;
        // The cell's widget is one pixel narrower than its column because of the grid line. It may
        // get its new size later than the column does, so the comparison is repeated for up to 10
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(url->width(), viewport - used - 1, 10000);
        const QString shown = url->ShownText();
        if (width == 700) {
            // Shortened in the middle: scheme and stream name stay in sight.
            EXPECT_TRUE(url->IsElided());
            EXPECT_TRUE(shown.startsWith("rtsp://")) << shown.toStdString();
            // The last six characters of the name are "twelve".
            EXPECT_TRUE(shown.endsWith(name.right(6))) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, whole);
        }
        // Holds for both widths: the displayed text, shortened or whole, never runs past the
        // label's inner edge.
        EXPECT_LE(url->fontMetrics().horizontalAdvance(shown), url->contentsRect().width());
    }
}

TEST_F(TaskTableTest, ToggleAsksForTheOtherStateOnALeftPressOnly)
{
    struct Case {
        int state;
        Qt::MouseButton button;
        int starts;
        int pauses;
        int restarts;
    };
    // Only a left press acts. A paused task is asked to start, a running one to pause, a failed
    // one to restart, and a starting one is left alone.
    const Case cases[] = {
        {PUBLISH_STARTING, Qt::LeftButton, 0, 0, 0},  {PUBLISH_FAIL, Qt::LeftButton, 0, 0, 1},
        {PUBLISH_PAUSE, Qt::LeftButton, 1, 0, 0},     {PUBLISH_SUCCESS, Qt::LeftButton, 0, 1, 0},
        {PUBLISH_PAUSE, Qt::RightButton, 0, 0, 0},    {PUBLISH_FAIL, Qt::RightButton, 0, 0, 0},
        {PUBLISH_SUCCESS, Qt::MiddleButton, 0, 0, 0},
    };
    area->OnAddItem(0, 7, "task", 2, "name");
    for (const Case& c : cases) {
        // One row serves all cases, so its state is set first. The spies are created after the
        // report and therefore count only what the click causes.
        Report(7, c.state);
        QSignalSpy starts(area.get(), &WidgetDataArea::SigStartTask);
        QSignalSpy stops(area.get(), &WidgetDataArea::SigStopTask);
        QSignalSpy restarts(area.get(), &WidgetDataArea::SigRestartTask);
        QTest::mouseClick(area->PlayButton(0), c.button);
        // A right click can open the context menu, which must not stay open into the next case.
        if (QApplication::activePopupWidget() != nullptr)
            QApplication::activePopupWidget()->close();
        ASSERT_EQ(starts.count(), c.starts) << c.state;
        ASSERT_EQ(stops.count(), c.pauses) << c.state;
        ASSERT_EQ(restarts.count(), c.restarts) << c.state;
        if (c.restarts == 1) {
            EXPECT_EQ(restarts.front().at(0).toInt(), 7);
        }
        if (c.starts == 1) {
            EXPECT_EQ(starts.front().at(0).toInt(), 7);
        }
        if (c.pauses == 1) {
            // The second argument tells a pause from a removal: false here, true when the request
            // comes from Delete or Clear.
            EXPECT_EQ(stops.front(), (QList<QVariant>{7, false}));
        }
        // The press asks; only a report changes the toggle.
        EXPECT_EQ(area->PlayButton(0)->GetState(), c.state);
    }
}

TEST_F(TaskTableTest, ReportsSetStatesAndTheRemovalReportRemovesTheRow)
{
    area->OnAddItem(0, 1, "one", 2, "a");
    area->OnAddItem(0, 2, "two", 2, "b");
    QSignalSpy count(area.get(), &WidgetDataArea::SigTaskCountZero);

    Report(1, PUBLISH_SUCCESS);
    EXPECT_EQ(area->CellText(0, WidgetDataArea::COL_STATE), "Successed");
    EXPECT_FALSE(area->PlayButton(0)->pixmap().isNull());
    // The tooltip names what a press would ask for, not the present state, so a running task shows
    // "Pause".
    EXPECT_EQ(area->PlayButton(0)->toolTip(), "Pause");
    Report(1, PUBLISH_PAUSE);
    EXPECT_EQ(area->CellText(0, WidgetDataArea::COL_STATE), "Pause");
    EXPECT_EQ(area->PlayButton(0)->toolTip(), "Play");
    EXPECT_EQ(Table()->rowCount(), 2);
    // An unknown state and an unknown task change no row, but the count still goes out.
    Report(1, 9);
    Report(99, PUBLISH_SUCCESS);
    EXPECT_EQ(area->CellText(0, WidgetDataArea::COL_STATE), "Pause");
    EXPECT_EQ(area->CellText(1, WidgetDataArea::COL_STATE), "Starting");
    // A failed row offers a restart.
    Report(2, PUBLISH_FAIL);
    EXPECT_EQ(area->CellText(1, WidgetDataArea::COL_STATE), "Failed");
    EXPECT_FALSE(area->PlayButton(1)->pixmap().isNull());
    EXPECT_EQ(area->PlayButton(1)->toolTip(), "Restart");
    // One signal per report, the two without effect included: success, pause, state 9, task 99 and
    // failure make five.
    ASSERT_EQ(count.count(), 5);
    EXPECT_FALSE(count.back().at(0).toBool());

    // The field shows the second row's URL; removing the first empties it all the same, and
    // there is nothing to copy until a row is clicked again.
    PressCell(1, WidgetDataArea::COL_NAME, Qt::LeftButton);
    EXPECT_TRUE(area->UrlField()->text().endsWith("/vod/b"));
    EXPECT_TRUE(area->CopyButton()->isEnabled());
    Report(1, PUBLISH_PAUSE, true);
    ASSERT_EQ(Table()->rowCount(), 1);
    // Task 2 moved up from row 1 to row 0, so rows have to be found by task id and not by a
    // remembered index.
    EXPECT_EQ(area->PlayButton(0)->GetTaskId(), 2);
    EXPECT_TRUE(area->UrlField()->text().isEmpty());
    EXPECT_FALSE(area->CopyButton()->isEnabled());
    EXPECT_FALSE(count.back().at(0).toBool());
    PressCell(0, WidgetDataArea::COL_NAME, Qt::LeftButton);
    EXPECT_TRUE(area->CopyButton()->isEnabled());
    Report(2, PUBLISH_PAUSE, true);
    EXPECT_EQ(Table()->rowCount(), 0);
    EXPECT_FALSE(area->CopyButton()->isEnabled());
    // The signal carries true once the last row is gone; with a row left it carried false.
    EXPECT_TRUE(count.back().at(0).toBool());
}

TEST_F(TaskTableTest, ClearAsksAndStopsEveryRowFromTheLast)
{
    // Declines questions at first and records their texts.
    BoxAnswerer boxes(false);
    QSignalSpy stops(area.get(), &WidgetDataArea::SigStopTask);
    // Nothing to clear: no question.
    area->OnClear();
    EXPECT_TRUE(boxes.Seen().isEmpty());
    for (int id : {10, 11, 12})
        area->OnAddItem(0, id, "task", 2, "name");
    area->OnClear();
    ASSERT_EQ(boxes.Seen().size(), 1);
    EXPECT_TRUE(boxes.Seen().front().contains("List of files will be cleared"));
    // A declined question sends no stop request at all.
    EXPECT_EQ(stops.count(), 0);
    boxes.SetAccept(true);
    area->OnClear();
    ASSERT_EQ(stops.count(), 3);
    EXPECT_EQ(stops.at(0), (QList<QVariant>{12, true}));
    EXPECT_EQ(stops.at(1), (QList<QVariant>{11, true}));
    EXPECT_EQ(stops.at(2), (QList<QVariant>{10, true}));
    // The rows stay until their tasks report.
    EXPECT_EQ(Table()->rowCount(), 3);
    // Both records are emptied, so the next checks see only StopAllTasks, which asks nothing. It
    // again finds three rows, since no task has reported its removal.
    stops.clear();
    boxes.Clear();
    area->StopAllTasks();
    EXPECT_TRUE(boxes.Seen().isEmpty());
    EXPECT_EQ(stops.count(), 3);
}

TEST_F(TaskTableTest, DeleteActsOnTheRowLastPressed)
{
    QSignalSpy stops(area.get(), &WidgetDataArea::SigStopTask);
    area->OnAddItem(0, 20, "first", 2, "a");
    area->OnAddItem(0, 21, "second", 2, "b");
    // Right after an insertion no row is remembered.
    area->OnDelItem();
    EXPECT_EQ(stops.count(), 0);
    PressCell(0, WidgetDataArea::COL_URL, Qt::LeftButton);
    EXPECT_EQ(Table()->GetCurRow(), 0);
    // A press below the rows keeps the row remembered.
    QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {},
                      QPoint(50, Table()->viewport()->height() - 5));
    area->OnDelItem();
    ASSERT_EQ(stops.count(), 1);
    EXPECT_EQ(stops.front(), (QList<QVariant>{20, true}));
    // Delete only requests the stop. The row would go with the task's removal report, which is not
    // sent here.
    EXPECT_EQ(Table()->rowCount(), 2);
}

TEST_F(TaskTableTest, ContextMenuEnablesItsEntriesByWhereItWasOpened)
{
    QMenu* menu = Table()->Menu();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Delete");
    EXPECT_EQ(actions[1]->text(), "Clear");
    EXPECT_EQ(actions[2]->text(), "Copy");
    area->OnAddItem(0, 30, "task", 2, "name");

    // The entries are enabled or disabled as the menu opens, so each check follows a fresh right
    // click and the menu is closed before the next one.
    PressCell(0, WidgetDataArea::COL_PROTOCOL, Qt::RightButton);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[2]->isEnabled());
    EXPECT_EQ(Table()->GetCurRow(), 0);
    menu->close();

    QTest::mouseClick(Table()->viewport(), Qt::RightButton, {},
                      QPoint(50, Table()->viewport()->height() - 5));
    EXPECT_FALSE(actions[0]->isEnabled());
    // Clear concerns the whole list and does not need a row under the pointer, unlike Delete and
    // Copy.
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[2]->isEnabled());
    menu->close();

    // The cell's own top-left border line counts as outside it.
    QCoreApplication::processEvents();
    QWidget* cell = Table()->cellWidget(0, WidgetDataArea::COL_NAME);
    // A point at x = 0 and half the cell's height, thus on the left border line, translated to the
    // viewport that receives the click.
    const QPoint corner = cell->mapTo(Table()->viewport(), QPoint(0, cell->height() / 2));
    QTest::mouseClick(Table()->viewport(), Qt::RightButton, {}, corner);
    EXPECT_FALSE(actions[0]->isEnabled());
    menu->close();

    QSignalSpy stops(area.get(), &WidgetDataArea::SigStopTask);
    // The menu has to be opened on the row again: the border click left Delete disabled, and
    // trigger() does nothing on a disabled action.
    PressCell(0, WidgetDataArea::COL_NAME, Qt::RightButton);
    actions[0]->trigger();
    menu->close();
    ASSERT_EQ(stops.count(), 1);
    EXPECT_EQ(stops.front(), (QList<QVariant>{30, true}));
}

TEST_F(TaskTableTest, CopyPutsTheShownUrlOnTheClipboard)
{
    area->OnAddItem(1, 50, "task", 1, "copied");
    // A known text shows that copying with an empty URL field overwrites the clipboard with empty
    // text instead of leaving it alone.
    QApplication::clipboard()->setText("before");
    area->OnCopyClicpBroad();
    EXPECT_EQ(QApplication::clipboard()->text(), "");
    PressCell(0, WidgetDataArea::COL_TIME, Qt::LeftButton);
    // A press without a release, so the copy has to happen on the press already.
    QTest::mousePress(area->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), area->CellText(0, WidgetDataArea::COL_URL));
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith("/copied.m3u8"));
}

// The menu's Copy takes the row the menu was opened on, not the row clicked before.
TEST_F(TaskTableTest, MenuCopyTakesTheRowUnderTheMenu)
{
    // Different publish types make the two URLs easy to tell apart: the first ends in
    // "/first.m3u8", the second in "/live/second".
    area->OnAddItem(1, 60, "first", 1, "first");
    area->OnAddItem(1, 61, "second", 2, "second");
    PressCell(0, WidgetDataArea::COL_NAME, Qt::LeftButton);
    PressCell(1, WidgetDataArea::COL_NAME, Qt::RightButton);
    QMenu* menu = Table()->Menu();
    // The entry is clicked by its position, so the menu must be on screen first.
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    QAction* copy = menu->actions().at(2);
    // A real mouse click on the entry, not trigger(), so the menu also goes through its own
    // closing while Copy runs.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
    EXPECT_EQ(QApplication::clipboard()->text(), area->CellText(1, WidgetDataArea::COL_URL));
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith("/second"));
}

}  // namespace
