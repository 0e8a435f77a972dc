// On a real X server with a window manager (an Xvfb and an openbox this test starts), the player's
// main window as a user meets it: the Open URL dialog's failure boxes stand over the dialog and
// give its URL field back the keyboard, and after a restart that followed a settings change the
// main menu opens at its button and the settings and key dialogs over the window. The pointer and
// the keyboard are the real ones (xdotool), so the window system says where each window truly is.
#include <functional>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include "CPlaylist.h"
#include "CPlaylistItem.h"
#include "FreePort.h"
#include "InputURLDlg.h"
#include "MainWndTestSupport.h"
#include "ModalDriver.h"
#include "NonModalMessageBox.h"
#include "OpenInfo.h"
#include "WindowManagerRun.h"

using mainwndtest::Fixture;
using testenv::ClickOnScreen;
using testenv::IsManaged;
using testenv::ShownGeometry;

namespace {

constexpr int kBoundMs = testenv::kWindowManagerBoundMs;

QAction* Entry(CMirovoDlg& main, const QString& text)
{
    for (QAction* action : main.findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

NonModalMessageBox* ShownBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<NonModalMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

// Where a shown window and something placed from it stood, for a failure's message.
QByteArray Places(const QRect& window, const char* other, const QRect& shown)
{
    return QString("window %1,%2 %3x%4, %5 %6,%7 %8x%9")
        .arg(window.x())
        .arg(window.y())
        .arg(window.width())
        .arg(window.height())
        .arg(other)
        .arg(shown.x())
        .arg(shown.y())
        .arg(shown.width())
        .arg(shown.height())
        .toLocal8Bit();
}

// Keeps a grab of the whole screen in the test's output folder, for a look at what the user saw.
void KeepScreen(const QString& name)
{
    const QString folder = qEnvironmentVariable("DIALOGS_SCREENSHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
}

// Answers a modal dialog once the window manager shows it: notes where, then rejects it.
ModalDriver::Answer NoteWhereShown(QRect* place)
{
    return [place](QDialog* dlg) {
        if (QTest::qWaitFor([dlg] { return IsManaged(dlg); }, kBoundMs))
            *place = ShownGeometry(dlg);
        dlg->reject();
    };
}

// The playlist has found the row of `path` encrypted.
bool Encrypted(CPlaylist* list, const QString& path)
{
    Item_FileInfo info;
    const CPlaylistItem* row = list->RowWidget(list->FindItemByPath(path));
    return row != nullptr && row->GetFileInfo(&info) && info.bEncrypted;
}

// A web server that answers every request with 404.
class NotFoundServer : public QTcpServer {
public:
    NotFoundServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* peer = nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                peer->readAll();
                peer->write(
                    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                peer->disconnectFromHost();
            });
        });
        listen(QHostAddress::LocalHost);
    }
};

}  // namespace

class XvfbPlayerPlacementTest : public QObject {
    Q_OBJECT

    mainwndtest::CaseFolder m_folder;

    // What a user sees of one failed trial in the Open URL dialog.
    struct TrialSeen {
        QRect dialog;
        QRect box;
        bool typedIntoTheField = false;
    };

    // Tries `url` with Enter, closes the failure box with a real click on its OK and types.
    static void TryAndTypeAfterTheBox(InputURLDlg* dlg, const QString& url, TrialSeen* seen)
    {
        if (!QTest::qWaitFor([dlg] { return IsManaged(dlg); }, kBoundMs))
            return;
        seen->dialog = ShownGeometry(dlg);
        auto* field = dlg->findChild<QComboBox*>("m_pComboURL");
        field->setEditText(url);
        QTest::keyClick(field, Qt::Key_Return);
        NonModalMessageBox* box = nullptr;
        if (!QTest::qWaitFor([&box] { return (box = ShownBox()) != nullptr && IsManaged(box); },
                             kBoundMs))
            return;
        seen->box = ShownGeometry(box);
        KeepScreen(QString("open_url_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        // The box's OK, its lowest button, takes a real click.
        const QPushButton* ok = nullptr;
        for (const QPushButton* button : box->findChildren<QPushButton*>())
            if (button->isVisible() &&
                (!ok || button->mapTo(box, QPoint()).y() > ok->mapTo(box, QPoint()).y()))
                ok = button;
        if (ok == nullptr)
            return;
        ClickOnScreen(seen->box.topLeft() + ok->mapTo(box, ok->rect().center()));
        if (!QTest::qWaitFor([] { return ShownBox() == nullptr; }, kBoundMs))
            return;
        // The keys go where the window that the window manager activates has its focus.
        if (!QTest::qWaitFor([dlg] { return QApplication::activeWindow() == dlg; }, kBoundMs))
            return;
        QTest::keyClicks(QApplication::focusWidget(), "typed");
        seen->typedIntoTheField = field->currentText().endsWith("typed");
    }

    // Starts the main window as the program does and waits until the window manager shows it.
    static bool Start(CMirovoDlg& main)
    {
        if (!main.Init())
            return false;
        main.show();
        return QTest::qWaitFor([&main] { return IsManaged(&main); }, kBoundMs);
    }

private slots:
    void init() { QVERIFY(m_folder.Begin()); }
    void cleanup() { m_folder.End(); }

    void openUrlFailureBoxesStandOverTheDialog_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("unknown host") << "rtsp://no-such-camera.invalid/live";
        QTest::newRow("unsupported scheme") << "ftp://127.0.0.1:21/live";
        QTest::newRow("refused") << QString("rtsp://127.0.0.1:%1/live").arg(testenv::FreeTcpPort());
        QTest::newRow("http 404") << "http://127.0.0.1:PORT/live.ts";
    }

    void openUrlFailureBoxesStandOverTheDialog()
    {
        QFETCH(QString, url);
        NotFoundServer web;
        url.replace("PORT", QString::number(web.serverPort()));
        CMirovoDlg main;
        QVERIFY(Start(main));
        TrialSeen seen;
        ModalDriver user([&](QDialog* dlg) {
            if (auto* openUrl = qobject_cast<InputURLDlg*>(dlg))
                TryAndTypeAfterTheBox(openUrl, url, &seen);
            dlg->reject();
        });
        QAction* openUrl = Entry(main, "Open URL");
        QVERIFY(openUrl != nullptr);
        openUrl->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(user.Seen(), QStringList{"InputURLDlg"}, kBoundMs);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, kBoundMs);
        QVERIFY2(!seen.box.isNull(), "no failure box was shown");
        QVERIFY2(seen.dialog.contains(seen.box.center()),
                 Places(seen.dialog, "box", seen.box).constData());
        QVERIFY2(seen.typedIntoTheField, "what was typed after the box did not reach the field");
    }

    void menuAndDialogsOpenOverTheWindowAfterARestart()
    {
        {
            CMirovoDlg first;
            QVERIFY(Start(first));
            // The settings dialog confirmed as it stands: the configuration is written anew.
            ModalDriver user([](QDialog* dlg) { dlg->accept(); });
            Entry(first, "Setting")->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(user.Seen(), QStringList{"CPlayerSetDlg"}, kBoundMs);
            QVERIFY(first.SaveAndTeardown());
        }
        CMirovoDlg main;
        QVERIFY(Start(main));
        const QRect window = ShownGeometry(&main);

        auto* button = main.findChild<QPushButton*>("m_pBtnMainMenu");
        auto* menu = main.findChild<QMenu*>("m_pMainMenu");
        QVERIFY(button != nullptr && menu != nullptr);
        const QRect shownButton(window.topLeft() + button->mapTo(&main, QPoint(0, 0)),
                                button->size());
        QRect shownMenu;
        // The menu runs a loop of its own: it is watched from a timer there.
        QTimer menuWatch;
        connect(&menuWatch, &QTimer::timeout, [&] {
            if (shownMenu.isNull() && menu->isVisible()) {
                shownMenu = ShownGeometry(menu);
                menu->close();
            }
        });
        menuWatch.start(20);
        ClickOnScreen(shownButton.center());
        QTRY_VERIFY_WITH_TIMEOUT(!shownMenu.isNull(), kBoundMs);
        menuWatch.stop();
        QVERIFY2(qAbs(shownMenu.top() - shownButton.bottom()) <= 2 &&
                     qAbs(shownMenu.left() - shownButton.left()) <= shownButton.width(),
                 Places(shownButton, "menu", shownMenu).constData());

        QRect settings;
        {
            ModalDriver user(NoteWhereShown(&settings));
            Entry(main, "Setting")->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!settings.isNull(), kBoundMs);
        }
        QVERIFY2(window.contains(settings.center()),
                 Places(window, "settings", settings).constData());

        const QString encrypted = Fixture("recording_h264_enc.rec");
        OpenInfo file;
        file.strPath = encrypted;
        QVERIFY(main.Playlist()->AddFile(&file));
        QTRY_VERIFY_WITH_TIMEOUT(Encrypted(main.Playlist(), encrypted), kBoundMs);
        main.Playlist()->clearSelection();
        main.Playlist()->FindItemByPath(encrypted)->setSelected(true);
        QRect keys;
        {
            ModalDriver user(NoteWhereShown(&keys));
            main.On_ShowInputKeyDlg();  // false: the dialog is left without keys
            QTRY_VERIFY_WITH_TIMEOUT(!keys.isNull(), kBoundMs);
        }
        QVERIFY2(window.contains(keys.center()), Places(window, "key dialog", keys).constData());
    }
};

int main(int argc, char** argv)
{
    return testenv::RunWithWindowManager(argc, argv, "1600x1000", [argc, argv] {
        XvfbPlayerPlacementTest test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "XvfbPlayerPlacementTest.moc"
