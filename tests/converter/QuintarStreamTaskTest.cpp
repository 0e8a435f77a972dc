// A device-stream task from the main window end to end, with the gst-rtsp-server peer as the
// device, one that sends RTP over the connection, one that sends it over UDP only, and one whose
// AAC sound is announced as "MPEG4-GENERIC" in capitals, as cameras write it: the add
// wizard's device page tests the device, shows what it sends and adds the row, Start records the
// stream into a growing file while the preview shows the live picture, and Stop ends the recording
// and the device session; ffprobe decodes the pictures written and the conversion layer reads
// their sound back. A device that sends over neither says so at the Test and at Start.
#include <sys/resource.h>

#include <csignal>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "AddStreamItemDlg.h"
#include "AddTaskDlg.h"
#include "CSkinButton.h"
#include "ConvertKit.h"
#include "DevicePeer.h"
#include "DeviceStreamSession.h"
#include "MainWindowKit.h"
#include "MediaFileProbe.h"
#include "MessageBoxCatcher.h"
#include "ModalDriver.h"
#include "PreviewSurface.h"
#include "StreamCvtStateWidget.h"
#include "StreamCvtTableWidget.h"

using devicetest::kBoundMs;

namespace {

constexpr qint64 kGrownBytes = 64 * 1024;

// The user's part in the add wizard's device mode: fill the form, Test, wait for the answer and
// read the device's state and media, then Next on both steps, or Cancel when the media stayed
// blank.
class StreamWizardUser {
public:
    StreamWizardUser(int port, const QString& folder)
        : m_driver([this, port, folder](QWidget* modal) { return Step(modal, port, folder); })
    {
    }
    bool Done() const { return m_driver.Done(); }
    // What the page showed after the Test: the state, the system, video and sound types.
    const QStringList& Shown() const { return m_shown; }

private:
    bool Step(QWidget* modal, int port, const QString& folder)
    {
        auto* wizard = qobject_cast<AddTaskDlg*>(modal);
        auto* page = wizard != nullptr ? wizard->findChild<AddStreamItemDlg*>() : nullptr;
        if (page == nullptr) {
            return false;
        }
        if (!m_tested) {
            const auto set = [page](const char* name, const QString& text) {
                page->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
            };
            set("EditIpAddress", QStringLiteral("127.0.0.1"));
            set("EditPort", QString::number(port));
            set("EditUsername", QString::fromLatin1(devicetest::kUser));
            set("EditPassword", QString::fromLatin1(devicetest::kPassword));
            set("EditOutputDir", folder);
            page->findChild<CSkinButton*>(QStringLiteral("BtnDetect"))->click();
            m_tested = true;
            return false;
        }
        if (page->GetSession()->IsBusy()) {
            return false;
        }
        for (const char* name :
             {"LabelStateText", "LabelSystemValue", "LabelVideoValue", "LabelAudioValue"}) {
            m_shown << page->findChild<QLabel*>(QString::fromLatin1(name))->text();
        }
        if (m_shown.last().isEmpty()) {
            wizard->reject();
            return true;
        }
        wizard->OnBtnNextClicked();
        wizard->OnBtnNextClicked();
        return true;
    }

    bool m_tested = false;
    QStringList m_shown;
    ModalDriver m_driver;
};

qint64 FileSize(const QString& path)
{
    return QFileInfo(path).size();
}

}  // namespace

class QuintarStreamTaskTest : public MainWindowTest {
    Q_OBJECT

private slots:
    void aStreamTaskRecordsWhileItsPreviewShowsAndStopClosesTheDevice_data()
    {
        QTest::addColumn<devicetest::PeerTransport>("transport");
        QTest::addColumn<devicetest::PeerSound>("sound");
        QTest::addColumn<QString>("soundShown");
        QTest::newRow("RTP over the connection")
            << devicetest::PeerTransport::Any << devicetest::PeerSound::ALaw
            << QStringLiteral("G711A");
        QTest::newRow("RTP over UDP only")
            << devicetest::PeerTransport::UdpOnly << devicetest::PeerSound::ALaw
            << QStringLiteral("G711A");
        // The encoding name in capitals, as the camera server writes it.
        QTest::newRow("AAC announced as MPEG4-GENERIC")
            << devicetest::PeerTransport::Any << devicetest::PeerSound::Aac
            << QStringLiteral("AAC");
    }

    void aStreamTaskRecordsWhileItsPreviewShowsAndStopClosesTheDevice()
    {
        QFETCH(devicetest::PeerTransport, transport);
        QFETCH(devicetest::PeerSound, sound);
        QFETCH(QString, soundShown);
        devicetest::DevicePeer peer(500, "", transport, sound);
        QVERIFY(peer.Started());
        Click("BtnRealStream");
        const QString folder = m_dir->filePath("streams");
        {
            // A tip the Test may show (the media stayed blank) is read and closed.
            devicetest::MessageBoxCatcher tips(true);
            StreamWizardUser user(peer.Port(), folder);
            Click("BtnAddStream");
            QVERIFY(user.Done());
            QVERIFY2(tips.Texts().isEmpty(), qPrintable(tips.Texts().join('\n')));
            const QStringList online{GetLanguageText("FMT_OnLine"), QStringLiteral("MPEG2-PS"),
                                     QStringLiteral("H264"), soundShown};
            QCOMPARE(user.Shown(), online);
        }
        StreamCvtTableWidget* table = m_dlg->StreamTable();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->currentRow(), 0);

        m_dlg->StartStreamButton()->click();
        QCOMPARE(m_dlg->StreamState(), 1);
        QCOMPARE(m_dlg->StartStreamButton()->text(), GetLanguageText("FMT_Stop"));
        DeviceStreamSession* session = table->GetSession();
        QTRY_VERIFY_WITH_TIMEOUT(!session->GetOutputPath().isEmpty(), kBoundMs);
        const QString output = session->GetOutputPath();
        QVERIFY2(output.startsWith(folder + QStringLiteral("/127.0.0.1_")), qPrintable(output));
        QTRY_VERIFY_WITH_TIMEOUT(FileSize(output) > kGrownBytes, kBoundMs);
        const qint64 early = FileSize(output);
        QTRY_VERIFY_WITH_TIMEOUT(FileSize(output) > early, kBoundMs);

        // The converting row's live picture, from a session of the window's own.
        Click("BtnPlay");
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->DisplayPage()->FrameCount() >= 5, kBoundMs);
        QVERIFY(m_dlg->IsPreviewPlaying());

        m_dlg->StartStreamButton()->click();
        QCOMPARE(m_dlg->StreamState(), 0);
        QVERIFY(!table->IsConverting());
        QVERIFY(!session->IsPlaying());
        QVERIFY(!session->IsLoggedIn());
        // The preview is the user's to stop: it goes on after the recording ended.
        QVERIFY(m_dlg->IsPreviewPlaying());

        const devicetest::ProbedFile probed = devicetest::ProbeWithFfprobe(output);
        QVERIFY(probed.opened);
        QCOMPARE(probed.videoCodec, QStringLiteral("h264"));
        QVERIFY2(probed.videoFrames >= 10, qPrintable(QString::number(probed.videoFrames)));
        // The device's sound is recorded with the pictures, in the wizard's default G.711 A-law,
        // which the recording's header names and the conversion layer reads back. ffprobe is no
        // judge of it: it takes this stream type for MPEG audio or, having read the stream map
        // first, for A-law of unknown channels.
        const convertkit::ReadBack read = convertkit::ReadWithLayer(output.toStdString());
        QCOMPARE(read.info.dwAudioCodec, 0x7111);
        QVERIFY2(read.audioPackets > 0, qPrintable(QString::number(read.audioPackets)));
    }

    // Delete on the recording row asks about the list's row, not the recording; confirmed, the
    // row goes, the device session ends, and what was recorded stays on disk and plays.
    void deletingARecordingRowAsksAboutTheRowAndKeepsTheRecording()
    {
        devicetest::DevicePeer peer;
        QVERIFY(peer.Started());
        Click("BtnRealStream");
        StartStreamRow(peer.Task(m_dir->filePath(QStringLiteral("cam.mp4"))));
        DeviceStreamSession* session = m_dlg->StreamTable()->GetSession();
        QTRY_VERIFY_WITH_TIMEOUT(FileSize(session->GetOutputPath()) > kGrownBytes, kBoundMs);
        const QString output = session->GetOutputPath();
        devicetest::MessageBoxCatcher confirm(true);
        Click("BtnDeleteItem");
        QCOMPARE(confirm.Texts(),
                 QStringList{QStringLiteral("The Item is being converted. Remove it from the list? "
                                            "The files recorded so far are kept on disk.")});
        QCOMPARE(m_dlg->StreamTable()->rowCount(), 0);
        QCOMPARE(m_dlg->StreamState(), 0);
        QVERIFY(!session->IsPlaying());
        const devicetest::ProbedFile probed = devicetest::ProbeWithFfprobe(output);
        QVERIFY2(probed.opened, qPrintable(output));
        QVERIFY2(probed.videoFrames >= 10, qPrintable(QString::number(probed.videoFrames)));
    }

    // A device that sends RTP over multicast only, which the converter does not receive: the Test
    // shows it online with its media blank and says why, and a task of it fails at Start with
    // that reason.
    void aDeviceThatSendsOverNeitherTcpNorUdpSaysWhy()
    {
        devicetest::DevicePeer peer(500, "", devicetest::PeerTransport::MulticastOnly);
        QVERIFY(peer.Started());
        Click("BtnRealStream");
        const QString reason = GetLanguageText("FMT_ErrDeviceTransport");
        {
            devicetest::MessageBoxCatcher tips(true);
            StreamWizardUser user(peer.Port(), m_dir->filePath(QStringLiteral("streams")));
            Click("BtnAddStream");
            QVERIFY(user.Done());
            QCOMPARE(tips.Texts(), QStringList{GetLanguageText("FMT_DetectStreamMediaFailTip") +
                                               QLatin1Char(' ') + reason});
            const QStringList blank{GetLanguageText("FMT_OnLine"), QString(), QString(), QString()};
            QCOMPARE(user.Shown(), blank);
        }
        StreamCvtTableWidget* table = m_dlg->StreamTable();
        QCOMPARE(table->rowCount(), 0);
        StartStreamRow(peer.Task(m_dir->filePath(QStringLiteral("cam"))));
        QTRY_COMPARE_WITH_TIMEOUT(m_dlg->StreamState(), 0, kBoundMs);
        StreamCvtStateWidget* cell = FirstStreamRowState();
        QVERIFY(cell != nullptr);
        QCOMPARE(cell->GetState(), int(STREAM_TASK_CONVERT_ERROR));
        QVERIFY2(cell->toolTip().contains(reason), qPrintable(cell->toolTip()));
    }

    // A recording whose output cannot be opened, or that can no longer be written once it runs
    // (a file size limit stands in for a full disk), turns its row to its error state with the
    // reason in the row's tool tip.
    void aRecordingThatCannotBeWrittenSaysWhy_data()
    {
        QTest::addColumn<bool>("folderUnderAFile");
        QTest::addColumn<QString>("reasonKey");
        QTest::newRow("folder under a file") << true << QStringLiteral("FMT_ErrOutputNotWritable");
        QTest::newRow("disk full") << false << QStringLiteral("FMT_ErrWrite");
    }

    void aRecordingThatCannotBeWrittenSaysWhy()
    {
        QFETCH(bool, folderUnderAFile);
        QFETCH(QString, reasonKey);
        devicetest::DevicePeer peer;
        QVERIFY(peer.Started());
        QString folder = m_dir->filePath(QStringLiteral("streams"));
        if (folderUnderAFile) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            folder += QStringLiteral("/inner");
        }
        Click("BtnRealStream");
        StreamCvtTableWidget* table = m_dlg->StreamTable();
        StartStreamRow(devicetest::DeviceTask(peer.Port(), folder + QStringLiteral("/cam")));

        rlimit unlimited{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        if (!folderUnderAFile) {
            DeviceStreamSession* session = table->GetSession();
            QTRY_VERIFY_WITH_TIMEOUT(FileSize(session->GetOutputPath()) > kGrownBytes, kBoundMs);
            // Any write past this size fails, as on a disk that has just filled up.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit full = unlimited;
            full.rlim_cur = static_cast<rlim_t>(FileSize(session->GetOutputPath()) + 4096);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        }
        StreamCvtStateWidget* cell = FirstStreamRowState();
        QVERIFY(cell != nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(cell->GetState(), int(STREAM_TASK_CONVERT_ERROR), kBoundMs);
        setrlimit(RLIMIT_FSIZE, &unlimited);
        QVERIFY2(cell->toolTip().contains(GetLanguageText(reasonKey)), qPrintable(cell->toolTip()));
        auto* status = m_dlg->findChild<QLabel*>(QStringLiteral("LabelStatus"));
        QVERIFY(status != nullptr);
        QCOMPARE(status->text(),
                 table->item(0, 0)->text() + QStringLiteral(": ") + cell->toolTip());
        QCOMPARE(m_dlg->StreamState(), 0);
        QVERIFY(!table->IsConverting());
        QVERIFY(!table->GetSession()->IsPlaying());
    }
};

QTEST_MAIN(QuintarStreamTaskTest)
#include "QuintarStreamTaskTest.moc"
