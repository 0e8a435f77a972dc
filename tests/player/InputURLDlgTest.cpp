// The open-URL dialog: the history list and its rules, the fields that follow the URL and the
// transmit mode, the example, and the trial connection through the stream client against the
// gst-rtsp-server peer, a closed port and a server that never answers (cancelled).
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

#include "CLanguageParser.h"
#include "DialogTestSupport.h"
#include "FreePort.h"
#include "GstRtspPeerProcess.h"
#include "InputURLDlg.h"
#include "NonModalMessageBox.h"
#include "UrlHistory.h"

namespace {

// Generous: the trial's own limit is 5 s per request and the machine is loaded.
constexpr int kTrialWaitMs = 30000;

using History = std::vector<QString>;

QComboBox* UrlField(InputURLDlg& dlg)
{
    return dlg.findChild<QComboBox*>("m_pComboURL");
}

QComboBox* ModeField(InputURLDlg& dlg)
{
    return dlg.findChild<QComboBox*>("m_pComboTransmitMode");
}

QStringList ListTexts(InputURLDlg& dlg)
{
    QStringList texts;
    for (int i = 0; i < UrlField(dlg)->count(); ++i)
        texts << UrlField(dlg)->itemText(i);
    return texts;
}

// The owner of every message box open now.
QList<QWidget*> BoxOwners()
{
    QList<QWidget*> owners;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<NonModalMessageBox*>(widget) != nullptr && widget->isVisible())
            owners << widget->parentWidget();
    return owners;
}

History Numbered(int count)
{
    History history;
    for (int i = 0; i < count; ++i)
        history.push_back(QString("rtsp://127.0.0.1/%1").arg(i));
    return history;
}

}  // namespace

class InputURLDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void accept_data();
    void accept();
    void forDisplay_data();
    void forDisplay();
    void errorTexts_data();
    void errorTexts();
    void listOfAnEmptyHistory();
    void listShowsHistoryAndClears();
    void chosenEntryStandsForItsFullUrl();
    void enterOpensAHistoryEntry_data();
    void enterOpensAHistoryEntry();
    void hlsGreysTheTransmitMode_data();
    void hlsGreysTheTransmitMode();
    void portOnlyForHttp();
    void copyFillsTheFieldOnly();
    void emptyUrlIsRefused();
    void draggedAboveTheScreenComesBack();
    void trialAgainstThePeer_data();
    void trialAgainstThePeer();
    void leavingClosesAHangingTrial_data();
    void leavingClosesAHangingTrial();
};

void InputURLDlgTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void InputURLDlgTest::cleanup()
{
    dialogtest::TakeRefusals();
}

void InputURLDlgTest::accept_data()
{
    QTest::addColumn<History>("history");
    QTest::addColumn<QString>("url");
    QTest::addColumn<History>("expected");
    QTest::newRow("new at the head") << History{"a", "b"} << "c" << History{"c", "a", "b"};
    QTest::newRow("known moves up") << History{"a", "b", "c"} << "b" << History{"b", "a", "c"};
    QTest::newRow("case counts") << History{"rtsp://A"} << "rtsp://a"
                                 << History{"rtsp://a", "rtsp://A"};
    History full = Numbered(30);
    History capped = Numbered(29);
    capped.insert(capped.begin(), "new");
    QTest::newRow("oldest of 30 goes") << full << "new" << capped;
    History moved = Numbered(30);
    std::rotate(moved.begin(), moved.begin() + 29, moved.end());
    QTest::newRow("known of 30 keeps all") << full << Numbered(30).back() << moved;
}

void InputURLDlgTest::accept()
{
    QFETCH(History, history);
    QFETCH(QString, url);
    QFETCH(History, expected);
    urlhistory::Accept(history, url);
    QCOMPARE(history, expected);
}

void InputURLDlgTest::forDisplay_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("password left out") << "rtsp://admin:s3cret@10.0.0.5:554/live"
                                       << "rtsp://admin@10.0.0.5:554/live";
    QTest::newRow("@ in the password") << "rtsp://u:p@ss@host/x"
                                       << "rtsp://u@host/x";
    QTest::newRow("user only") << "rtsp://admin@host/x"
                               << "rtsp://admin@host/x";
    QTest::newRow("no user") << "rtsp://host:554/a:b@c"
                             << "rtsp://host:554/a:b@c";
    QTest::newRow("not a URL") << "host:1@x"
                               << "host:1@x";
}

void InputURLDlgTest::forDisplay()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QCOMPARE(urlhistory::ForDisplay(url), shown);
}

void InputURLDlgTest::errorTexts_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("protocol") << 0x80000002u << "Protocol Type UnSupport";
    QTest::newRow("timeout") << 0x80000004u << "Connect Time Out";
    QTest::newRow("authentication") << 0x80000006u << "Auth Info Error";
    QTest::newRow("plug-in") << 0x80000010u << "Plug-in Load Fail";
    QTest::newRow("connect") << 0x80000005u << "Connect Fail";
    QTest::newRow("refused") << 0x80000008u << "Connect Fail: the server refused the connection";
    QTest::newRow("not found") << 0x80000009u << "Connect Fail: no such server or stream";
    QTest::newRow("certificate") << 0x8000000Au
                                 << "Connect Fail: the server's certificate was refused";
    QTest::newRow("no session") << 0xFFFFFFFFu << "Connect Fail";
}

void InputURLDlgTest::errorTexts()
{
    QFETCH(quint32, code);
    QFETCH(QString, text);
    QCOMPARE(InputURLDlg::TrialErrorText(static_cast<int>(code)), text);
}

void InputURLDlgTest::listOfAnEmptyHistory()
{
    History history;
    InputURLDlg dlg(nullptr);
    QVERIFY(dlg.Init());
    dlg.SetURLHistory(&history);
    QCOMPARE(ListTexts(dlg), (QStringList{"", "Clear URL Records"}));
    UrlField(dlg)->setCurrentIndex(1);
    QVERIFY(history.empty());
    QCOMPARE(ListTexts(dlg), (QStringList{"", "Clear URL Records"}));
}

void InputURLDlgTest::listShowsHistoryAndClears()
{
    History history{"rtsp://h/a", "rtsp://h/b", "rtsp://h/c"};
    InputURLDlg dlg(nullptr);
    dlg.Init();
    dlg.SetURLHistory(&history);
    QCOMPARE(ListTexts(dlg),
             (QStringList{"rtsp://h/a", "", "rtsp://h/b", "rtsp://h/c", "Clear URL Records"}));
    QCOMPARE(UrlField(dlg)->currentText(), QString("rtsp://h/a"));
    UrlField(dlg)->setCurrentIndex(4);
    QVERIFY(history.empty());  // at once, whatever ends the dialog
    QVERIFY(dlg.On_Cancel());
    QVERIFY(history.empty());
}

void InputURLDlgTest::chosenEntryStandsForItsFullUrl()
{
    History history{"rtsp://viewer:hunter2@10.1.1.1/live", "rtsp://other/x"};
    InputURLDlg dlg(nullptr);
    dlg.Init();
    dlg.SetURLHistory(&history);
    for (const QString& text : ListTexts(dlg))
        QVERIFY2(!text.contains("hunter2"), qPrintable(text));
    QCOMPARE(UrlField(dlg)->currentText(), QString("rtsp://viewer@10.1.1.1/live"));
    QString url;
    int mode = -1;
    int port = -1;
    QVERIFY(dlg.GetURLInfo(url, mode, port));
    QCOMPARE(url, history.front());
    UrlField(dlg)->setEditText("rtsp://viewer@10.1.1.1/live2");  // edited: the text as typed
    dlg.GetURLInfo(url, mode, port);
    QCOMPARE(url, QString("rtsp://viewer@10.1.1.1/live2"));
}

// A history entry opens with Enter as it stands, whichever way it came into the field (the newest
// one is there when the dialog opens, another is chosen with the arrow key or from the open list),
// and its failure is told over the dialog, with the reason.
void InputURLDlgTest::enterOpensAHistoryEntry_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("as the dialog opens") << "";
    QTest::newRow("arrow key") << "arrow";
    QTest::newRow("open list") << "list";
}

void InputURLDlgTest::enterOpensAHistoryEntry()
{
    QFETCH(QString, way);
    const QString closed =
        QString("rtsp://viewer:hunter2@127.0.0.1:%1/live").arg(testenv::FreeTcpPort());
    History history{closed};
    if (!way.isEmpty())
        history.insert(history.begin(), "rtsp://127.0.0.1/older");
    InputURLDlg dlg(nullptr);
    dlg.Init();
    dlg.SetURLHistory(&history);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QComboBox* field = UrlField(dlg);
    if (way == "arrow") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // over the separator
    } else if (way == "list") {
        field->showPopup();
        QTRY_VERIFY(field->view()->isVisible());
        QTest::keyClick(field->view(), Qt::Key_Down);
        QTest::keyClick(field->view(), Qt::Key_Return);
        QTRY_VERIFY(!field->view()->isVisible());
    }
    QCOMPARE(field->currentText(), urlhistory::ForDisplay(closed));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(dlg.IsTesting());
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsTesting(), kTrialWaitMs);
    QCOMPARE(BoxOwners(), QList<QWidget*>{&dlg});
    const QStringList shown = dialogtest::TakeRefusals();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.front().contains("Connect Fail: the server refused the connection"),
             qPrintable(shown.front()));
    QVERIFY(dlg.isVisible());
}

void InputURLDlgTest::hlsGreysTheTransmitMode_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("hls") << "http://127.0.0.1/live/index.m3u8" << false;
    QTest::newRow("http without playlist") << "http://127.0.0.1/live.ts" << true;
    QTest::newRow("rtsp") << "rtsp://127.0.0.1/x.m3u8" << true;
    QTest::newRow("upper-case scheme") << "HTTP://127.0.0.1/a.m3u8" << true;
}

void InputURLDlgTest::hlsGreysTheTransmitMode()
{
    QFETCH(QString, url);
    QFETCH(bool, enabled);
    InputURLDlg dlg(nullptr);
    dlg.Init();
    UrlField(dlg)->setEditText(url);
    QCOMPARE(ModeField(dlg)->isEnabled(), enabled);
    QVERIFY(ModeField(dlg)->styleSheet().contains(enabled ? "152,158,160" : "96,114,120"));
}

void InputURLDlgTest::portOnlyForHttp()
{
    InputURLDlg dlg(nullptr);
    dlg.Init();
    auto* port = dlg.findChild<QLineEdit*>("m_pEditPort");
    QVERIFY(port->isHidden());
    ModeField(dlg)->setCurrentIndex(2);
    QVERIFY(!port->isHidden());
    QCOMPARE(port->text(), QString("80"));
    QString url;
    int mode = 0;
    int value = 0;
    port->setText("8080");
    dlg.GetURLInfo(url, mode, value);
    QCOMPARE(mode, 2);
    QCOMPARE(value, 8080);
    port->setText("web");
    dlg.GetURLInfo(url, mode, value);
    QCOMPARE(value, 0);
    port->setText("8080");
    ModeField(dlg)->setCurrentIndex(1);
    QVERIFY(port->isHidden());
    dlg.GetURLInfo(url, mode, value);
    QCOMPARE(mode, 1);
    QCOMPARE(value, 0);
    ModeField(dlg)->setCurrentIndex(2);
    QCOMPARE(port->text(), QString("80"));  // every switch to HTTP starts at 80
}

void InputURLDlgTest::copyFillsTheFieldOnly()
{
    History history{"rtsp://h/newest"};
    InputURLDlg dlg(nullptr);
    dlg.Init();
    dlg.SetURLHistory(&history);
    const QStringList before = ListTexts(dlg);
    dlg.findChild<QPushButton*>("btnCopy")->click();
    QCOMPARE(UrlField(dlg)->currentText(), InputURLDlg::ExampleUrl());
    QCOMPARE(ListTexts(dlg), before);
    QString url;
    int mode = 0;
    int port = 0;
    dlg.GetURLInfo(url, mode, port);
    QCOMPARE(url, InputURLDlg::ExampleUrl());
    QCOMPARE(history, History{"rtsp://h/newest"});
}

void InputURLDlgTest::emptyUrlIsRefused()
{
    History history;
    InputURLDlg dlg(nullptr);
    dlg.Init();
    dlg.SetURLHistory(&history);
    QVERIFY(!dlg.On_OK());
    QVERIFY(!dlg.IsTesting());
    const QStringList shown = dialogtest::TakeRefusals();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.front().contains("URL is empty!"));
}

void InputURLDlgTest::draggedAboveTheScreenComesBack()
{
    InputURLDlg dlg(nullptr);
    dlg.Init();
    dlg.move(200, 200);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto send = [&dlg](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, dlg.mapToGlobal(local), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(&dlg, &event);
    };
    const QPoint onTitle(100, 15);
    send(QEvent::MouseButtonPress, onTitle, Qt::LeftButton);
    send(QEvent::MouseMove, onTitle + QPoint(30, -260), Qt::LeftButton);
    QCOMPARE(dlg.pos(), QPoint(230, -60));
    send(QEvent::MouseButtonRelease, onTitle + QPoint(30, -260), Qt::NoButton);
    QCOMPARE(dlg.pos(), QPoint(230, 1));
    // A press below the title bar moves nothing.
    send(QEvent::MouseButtonPress, QPoint(100, 150), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(160, 190), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(160, 190), Qt::NoButton);
    QCOMPARE(dlg.pos(), QPoint(230, 1));
}

void InputURLDlgTest::trialAgainstThePeer_data()
{
    // "peer", "wrong password", "closed port", "unknown stream" or "unsupported scheme"
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("peer over TCP") << "peer" << 0 << "";
    QTest::newRow("peer over UDP") << "peer" << 1 << "";
    QTest::newRow("wrong password") << "wrong password" << 0 << "Auth Info Error";
    QTest::newRow("closed port") << "closed port" << 0
                                 << "Connect Fail: the server refused the connection";
    QTest::newRow("unknown stream")
        << "unknown stream" << 0 << "Connect Fail: no such server or stream";
    QTest::newRow("unsupported scheme") << "unsupported scheme" << 0 << "Protocol Type UnSupport";
}

void InputURLDlgTest::trialAgainstThePeer()
{
    QFETCH(QString, target);
    QFETCH(int, mode);
    QFETCH(QString, refusal);
    testpeer::GstRtspPeerProcess peer({"--seconds", "5", "--user", "alice", "--password", "pa55"});
    QVERIFY(peer.Port() > 0);
    QString url = QString::fromStdString(peer.Url("alice:pa55"));
    if (target == "wrong password")
        url = QString::fromStdString(peer.Url("alice:wrong"));
    else if (target == "closed port")
        url = QString("rtsp://127.0.0.1:%1/test").arg(testenv::FreeTcpPort());
    else if (target == "unknown stream")
        url = QString("rtsp://alice:pa55@127.0.0.1:%1/nosuch").arg(peer.Port());
    else if (target == "unsupported scheme")
        url = QString("ftp://127.0.0.1:%1/test").arg(peer.Port());
    History history{"rtsp://127.0.0.1/older"};
    InputURLDlg dlg(nullptr);
    dlg.Init();
    dlg.SetURLHistory(&history);
    UrlField(dlg)->setEditText(url);
    ModeField(dlg)->setCurrentIndex(mode);
    dlg.On_OK();
    QVERIFY(dlg.IsTesting());
    QVERIFY(!UrlField(dlg)->isEnabled());
    QVERIFY(dlg.findChild<QLabel*>("m_pLabelBusy")->isVisibleTo(&dlg));
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsTesting(), kTrialWaitMs);
    QVERIFY(UrlField(dlg)->isEnabled());
    const QList<QWidget*> owners = BoxOwners();
    const QStringList shown = dialogtest::TakeRefusals();
    if (refusal.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(',')));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(history, (History{url, "rtsp://127.0.0.1/older"}));
    } else {
        QCOMPARE(owners, QList<QWidget*>{&dlg});
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.front().contains(refusal), qPrintable(shown.front()));
        QCOMPARE(history, History{"rtsp://127.0.0.1/older"});
        QCOMPARE(UrlField(dlg)->currentText(), url);  // kept for another try
    }
}

void InputURLDlgTest::leavingClosesAHangingTrial_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << "m_pBtnCancel";
    QTest::newRow("close button") << "m_pBtnExit";
    QTest::newRow("Escape") << "";
}

void InputURLDlgTest::leavingClosesAHangingTrial()
{
    QFETCH(QString, way);
    // Accepts the connection and never answers, so only a close ends the trial early.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    History history{"rtsp://127.0.0.1/older"};
    InputURLDlg dlg(nullptr);
    dlg.Init();
    dlg.SetURLHistory(&history);
    dlg.show();  // as in use: closing a hidden window does not reject it
    UrlField(dlg)->setEditText(QString("rtsp://127.0.0.1:%1/never").arg(silent.serverPort()));
    dlg.On_OK();
    QVERIFY(dlg.IsTesting());
    QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections() || silent.waitForNewConnection(0),
                             kTrialWaitMs);
    if (way.isEmpty())
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else
        dlg.findChild<QPushButton*>(way)->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.IsTesting(), kTrialWaitMs);
    QVERIFY(UrlField(dlg)->isEnabled());
    QVERIFY(dialogtest::TakeRefusals().isEmpty());
    QCOMPARE(history, History{"rtsp://127.0.0.1/older"});
}

QTEST_MAIN(InputURLDlgTest)
#include "InputURLDlgTest.moc"
