// The main window against a device that takes the connection and never says a word, with the
// device layer told to wait a minute for each answer: every way a user ends a start or a preview
// still connecting (Stop, delete, clear, closing the window) returns to the event loop at once,
// and the layer closes its connections to the device. A session let go while connecting deletes
// itself once its cancelled worker has ended. Devices that never answer, or play and then send
// nothing, end their rows saying so.
#include <atomic>
#include <memory>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "DevicePeer.h"
#include "DeviceStreamSession.h"
#include "LanguageTables.h"
#include "MainWindowKit.h"
#include "MessageBoxCatcher.h"
#include "ScriptedRtspServer.h"
#include "SettingsFile.h"
#include "StreamCvtStateWidget.h"
#include "StreamCvtTableWidget.h"

using devicetest::kBoundMs;

namespace {

// How long a user action may hold the event loop in this test. The window's own code takes a few
// milliseconds; the bound leaves room for a loaded machine running the sanitizers, and is still
// far below the minute that the device layer would wait for the silent device.
constexpr qint64 kLoadedStallMs = 2000;

// The longest time between two ticks of a timer on the GUI thread while it runs: the longest
// call that held the event loop (modal boxes run their own loops, which tick too).
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { m_longestMs = std::max(m_longestMs, m_clock.restart()); });
        m_clock.start();
        m_timer.start();
    }
    qint64 LongestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longestMs = 0;
};

// Accepts every connection and reads nothing, as a device whose service hangs.
class SilentDevice {
public:
    SilentDevice()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets << socket;
            }
        });
    }
    int Port() const { return m_server.serverPort(); }
    int Connections() const { return static_cast<int>(m_sockets.size()); }
    // Every connection made has been closed by the client.
    bool AllClosed() const
    {
        for (const QPointer<QTcpSocket>& socket : m_sockets) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                return false;
            }
        }
        return true;
    }

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
};

}  // namespace

class QuintarSilentDeviceTest : public MainWindowTest {
    Q_OBJECT

private slots:
    void endingAConnectingDeviceNeverHoldsTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("stop convert") << QStringLiteral("stop");
        QTest::newRow("stop preview") << QStringLiteral("stop preview");
        QTest::newRow("delete row") << QStringLiteral("delete");
        QTest::newRow("clear rows") << QStringLiteral("clear");
        QTest::newRow("close window") << QStringLiteral("exit");
    }

    void endingAConnectingDeviceNeverHoldsTheWindow()
    {
        QFETCH(QString, action);
        pamiro_test::SettingsFile patient{"answer_timeout_ms = 60000\n"};
        QVERIFY(patient.Activate());
        SilentDevice device;
        QVERIFY(device.Port() > 0);

        Click("BtnRealStream");
        STREAM_ITEM_INFO task =
            devicetest::DeviceTask(device.Port(), m_dir->filePath(QStringLiteral("cam")));
        StreamCvtTableWidget* table = m_dlg->StreamTable();
        table->AddItem(task);
        QCOMPARE(table->rowCount(), 1);
        table->setCurrentCell(0, 0);
        const bool preview = action == QStringLiteral("stop preview");
        DeviceStreamSession* session = preview ? m_dlg->PreviewSession() : table->GetSession();

        if (!preview) {
            m_dlg->StartStreamButton()->click();
            QCOMPARE(m_dlg->StreamState(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(device.Connections() == 1, kBoundMs);
        }
        if (preview || action == QStringLiteral("exit")) {
            const int before = device.Connections();
            Click("BtnPlay");
            QTRY_VERIFY_WITH_TIMEOUT(device.Connections() == before + 1, kBoundMs);
        }

        qint64 longestMs = 0;
        if (action == QStringLiteral("exit")) {
            const QList<QPointer<DeviceStreamSession>> sessions{m_dlg->PreviewSession(),
                                                                table->GetSession()};
            // The window's own end, not the test's folder and settings cleanup after it.
            QElapsedTimer clock;
            clock.start();
            m_dlg.reset();
            longestMs = clock.elapsed();
            // Neither session waited for its worker, which ends in the background.
            QVERIFY(!sessions.contains(nullptr));
            QTRY_VERIFY_WITH_TIMEOUT(sessions.count(nullptr) == sessions.size(), kBoundMs);
            CloseWindow();
        } else {
            StallMeter meter;
            devicetest::MessageBoxCatcher confirm(true);
            if (action == QStringLiteral("stop")) {
                m_dlg->StartStreamButton()->click();
            } else if (action == QStringLiteral("stop preview")) {
                Click("BtnPlay");
            } else if (action == QStringLiteral("delete")) {
                Click("BtnDeleteItem");
                QCOMPARE(table->rowCount(), 0);
            } else {
                Click("BtnCleanStream");
                QCOMPARE(table->rowCount(), 0);
            }
            QCOMPARE(m_dlg->StreamState(), 0);
            QVERIFY(!m_dlg->IsPreviewPlaying());
            // The cancelled login ends in the background, then the session is free again.
            QTRY_VERIFY_WITH_TIMEOUT(!session->IsWorkerRunning(), kBoundMs);
            QVERIFY(!session->IsBusy());
            QVERIFY(!session->IsLoggedIn());
            longestMs = meter.LongestMs();
        }
        qInfo("%s: the event loop was held at most %lld ms", qPrintable(action), longestMs);
        QVERIFY2(longestMs < kLoadedStallMs, qPrintable(QString::number(longestMs)));
        QTRY_VERIFY_WITH_TIMEOUT(device.AllClosed(), kBoundMs);
    }

    void aDeviceThatEndsTheRecordingSaysWhy_data()
    {
        QTest::addColumn<bool>("plays");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("reasonKey");
        // The start fails.
        QTest::newRow("never answers")
            << false << int(STREAM_TASK_CONVERT_ERROR) << QStringLiteral("FMT_ErrDeviceNoAnswer");
        // The stream starts, then turns offline.
        QTest::newRow("plays but sends nothing")
            << true << int(STREAM_TASK_OFFLINE) << QStringLiteral("FMT_ErrDeviceNoData");
    }

    // A device that never answers, or that takes the login and plays the stream but sends no
    // media, ends the recording; the row's tool tip and the status line say why.
    void aDeviceThatEndsTheRecordingSaysWhy()
    {
        QFETCH(bool, plays);
        QFETCH(int, state);
        QFETCH(QString, reasonKey);
        pamiro_test::SettingsFile brief{"answer_timeout_ms = 1000\n"};
        QVERIFY(brief.Activate());
        SilentDevice silent;
        testpeer::ScriptedRtspServer playing;
        const int port = plays ? playing.Port() : silent.Port();
        QVERIFY(port > 0);
        Click("BtnRealStream");
        StreamCvtTableWidget* table = m_dlg->StreamTable();
        table->GetSession()->SetDeadStreamMs(1500);
        StartStreamRow(devicetest::DeviceTask(port, m_dir->filePath(QStringLiteral("cam"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->StreamState(), 0, kBoundMs);
        VerifyRowEnded(state, reasonKey);
    }

    // A camera sending over UDP only dies while it is recorded: the row turns offline, saying
    // why, once the stream has been silent for 5 s, as the player takes a network stream for
    // lost. The silence is measured on a clock that moves a step each time the window's thread
    // looks at it, as the session's watch does on each of its ticks, so the figure read off it
    // is the silence the window waited for, to a step, however loaded the machine.
    void aUdpCameraThatDiesWhileRecordedGoesOfflineWithinFiveSeconds()
    {
        constexpr int64_t kLostAfterMs = 5000;
        constexpr int64_t kStepMs = 500;
        devicetest::DevicePeer camera(500, "", devicetest::PeerTransport::UdpOnly);
        QVERIFY(camera.Started());
        Click("BtnRealStream");
        DeviceStreamSession* session = m_dlg->StreamTable()->GetSession();
        auto now = std::make_shared<std::atomic<int64_t>>(0);
        QThread* window = QThread::currentThread();
        session->SetSilenceClock([now, window] {
            return QThread::currentThread() == window ? now->fetch_add(kStepMs) + kStepMs
                                                      : now->load();
        });
        StartStreamRow(camera.Task(m_dir->filePath(QStringLiteral("cam.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(!session->GetOutputPath().isEmpty(), kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(session->GetOutputPath()).size() > 0, kBoundMs);
        QCOMPARE(m_dlg->StreamState(), 1);

        camera.Stop();
        const int64_t died = now->load();
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->StreamState(), 0, kBoundMs);
        const int64_t silentMs = now->load() - died;
        qInfo("the row went offline after %lld ms of silence", static_cast<long long>(silentMs));
        // A block still on its way when the camera stopped may come a step later.
        QVERIFY2(silentMs <= kLostAfterMs + 2 * kStepMs,
                 qPrintable(QString::number(silentMs)));
        VerifyRowEnded(STREAM_TASK_OFFLINE, QStringLiteral("FMT_ErrDeviceNoData"));
    }

private:
    // The first row's state, and its reason in the row's tool tip and on the status line.
    void VerifyRowEnded(int state, const QString& reasonKey)
    {
        StreamCvtStateWidget* cell = FirstStreamRowState();
        QVERIFY(cell != nullptr);
        QCOMPARE(cell->GetState(), state);
        const QString reason = GetLanguageText(reasonKey);
        QVERIFY2(cell->toolTip().contains(reason), qPrintable(cell->toolTip()));
        auto* status = m_dlg->findChild<QLabel*>(QStringLiteral("LabelStatus"));
        QVERIFY(status != nullptr);
        QVERIFY2(status->text().contains(reason), qPrintable(status->text()));
    }
};

QTEST_MAIN(QuintarSilentDeviceTest)
#include "QuintarSilentDeviceTest.moc"
