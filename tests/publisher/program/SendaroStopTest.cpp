// Ending tasks whose network source never answers: Delete, Clear and closing the window return to
// the event loop at once while the tasks end in the background, and the server goes once the
// last of them has ended.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "CStreamFileDlg.h"
#include "ProgramTestKit.h"
#include "QTableWidgetEx.h"
#include "Sendaro.h"
#include "WidgetCtrlArea.h"
#include "WidgetDataArea.h"
#include "probe/PortConfig.h"

using namespace programtest;

namespace {

// What a user may wait for a click to come back; the aim is well under 100 ms, the bound leaves
// room for a loaded machine.
constexpr qint64 kLongestCallMs = 500;

class SendaroStopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        enginetest::UseFreePorts();
    }
    void SetUp() override
    {
        ASSERT_GT(silent.Port(), 0);
        window = std::make_unique<Sendaro>();
        ASSERT_TRUE(window->Init(true, 1, 0));
        window->show();
    }

    WidgetDataArea* Area() const { return window->DataArea(); }
    int Rows() const { return Area()->Table()->rowCount(); }
    // A task added through the network-stream dialog, as the user fills it in.
    void AddStreamTask(const std::string& url)
    {
        const auto presser = PublishStreamWhenShown(window->StreamFileDlg(), url);
        window->OnShowDlg(mediaprobe::FILE_ITEM_NET_STREAM);
    }
    // Each task's open is under way once the silent server holds its connection.
    void AddStalledTasks(int count)
    {
        const int before = Rows();
        for (int i = 0; i < count; ++i)
            AddStreamTask(silent.Url("rtsp", "stalled" + std::to_string(i)));
        ASSERT_EQ(Rows(), before + count);
        ASSERT_EQ(window->Tasks().TaskCount(mediaprobe::FILE_ITEM_NET_STREAM), before + count);
        // The end must cut opens short that wait on the peer, not ones not yet begun.
        opened += count;
        ASSERT_TRUE(WaitUntil([&] { return silent.Accepted() >= opened; }));
    }
    // Opens the table's context menu on the first row and clicks its entry `index` (0 Delete,
    // 1 Clear): the toolbar's buttons stay disabled until a task reports, and a silent source
    // reports nothing for a while.
    void ClickMenuEntry(int index)
    {
        QCoreApplication::processEvents();
        QTableWidgetEx* table = Area()->Table();
        const QRect cell =
            table->visualRect(table->model()->index(0, WidgetDataArea::COL_PROTOCOL));
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, cell.center());
        QMenu* menu = table->Menu();
        ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
        QAction* entry = menu->actions().at(index);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    }
    template <typename Action>
    qint64 Timed(Action action)
    {
        QElapsedTimer timer;
        timer.start();
        action();
        return timer.elapsed();
    }

    enginetest::SilentServer silent;
    int opened = 0;
    std::unique_ptr<Sendaro> window;
};

TEST_F(SendaroStopTest, DeleteClearAndCloseReturnAtOnceWhileSourcesAreSilent)
{
    AddStalledTasks(1);
    const qint64 deleteMs = Timed([&] { ClickMenuEntry(0); });
    EXPECT_EQ(Rows(), 0);

    AddStalledTasks(3);
    qint64 clearMs = 0;
    {
        BoxAnswerer boxes(true);
        ClickMenuEntry(1);
        clearMs = boxes.MsSinceLastAnswer();
        ASSERT_EQ(boxes.Seen().size(), 1);
    }
    EXPECT_EQ(Rows(), 0);

    AddStalledTasks(3);
    const int rtspPort = mediaprobe::PortConfig::instance()->GetRtspPort();
    const qint64 closeMs = Timed([&] { window->close(); });
    EXPECT_EQ(Rows(), 0);
    std::printf("GUI thread held: delete %lld ms, clear %lld ms, close %lld ms\n",
                static_cast<long long>(deleteMs), static_cast<long long>(clearMs),
                static_cast<long long>(closeMs));
    EXPECT_LT(deleteMs, kLongestCallMs);
    EXPECT_LT(clearMs, kLongestCallMs);
    EXPECT_LT(closeMs, kLongestCallMs);

    // The tasks end in the background, without a word, and the server goes after them.
    ASSERT_TRUE(WaitUntil(
        [&] { return window->Tasks().TaskCount(mediaprobe::FILE_ITEM_NET_STREAM) == 0; }));
    ASSERT_TRUE(WaitUntil([&] {
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", static_cast<quint16>(rtspPort));
        return !probe.waitForConnected(1000);
    }));
    const qint64 deleteWindowMs = Timed([&] { window.reset(); });
    EXPECT_LT(deleteWindowMs, kLongestCallMs);
}

}  // namespace
