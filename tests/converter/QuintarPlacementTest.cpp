// On a real X server with a window manager (an Xvfb and an openbox this test starts): the Add menu
// and the dialog it opens lie over the main window, right after the window appears and after the
// window manager has moved it. The pointer is the real one (xdotool), so the window system reports
// where the window truly is; a record of the window's place that went stale at its start would put
// the menu and the dialog at the screen's corner.
#include <functional>

#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "MainWindowKit.h"
#include "ModalDriver.h"
#include "WindowManagerRun.h"
#include "WindowPositionSync.h"

namespace {

using testenv::ClickOnScreen;
using testenv::IsManaged;
using testenv::ShownGeometry;

constexpr int kBoundMs = testenv::kWindowManagerBoundMs;

// A step for ModalDriver: once the window manager shows the modal, notes where, and closes it.
std::function<bool(QWidget*)> NoteWhereShown(QRect* place)
{
    return [place](QWidget* modal) {
        if (!IsManaged(modal)) {
            return false;
        }
        *place = ShownGeometry(modal);
        modal->close();
        return true;
    };
}

// What a failed placement reports: where the window and the other one were shown.
QByteArray Places(const QRect& window, const char* other, const QRect& shown)
{
    return QStringLiteral("window %1,%2 %3 %4,%5")
        .arg(window.x())
        .arg(window.y())
        .arg(QLatin1String(other))
        .arg(shown.x())
        .arg(shown.y())
        .toLocal8Bit();
}

}  // namespace

class QuintarPlacementTest : public MainWindowTest {
    Q_OBJECT

    // Clicks Add where the screen shows it: its menu opens under it, inside the window, and its
    // first entry opens a dialog whose middle lies over the window.
    void VerifyAddMenuAndDialogOverTheWindow()
    {
        const QRect window = ShownGeometry(m_dlg.get());
        auto* add = m_dlg->findChild<QPushButton*>(QStringLiteral("BtnAddFile"));
        QVERIFY(add != nullptr);
        const QRect button(window.topLeft() + add->mapTo(m_dlg.get(), QPoint(0, 0)), add->size());
        // The menu and the dialog run loops of their own: they are watched from timers there.
        QMenu* menu = add->menu();
        QRect shownMenu;
        QTimer menuWatch;
        menuWatch.setInterval(20);
        connect(&menuWatch, &QTimer::timeout, [&] {
            if (shownMenu.isNull() && menu->isVisible()) {
                shownMenu = ShownGeometry(menu);
                const QRect entry = menu->actionGeometry(menu->actions().first());
                ClickOnScreen(shownMenu.topLeft() + entry.center());
            }
        });
        menuWatch.start();
        QRect dialog;
        ModalDriver user(NoteWhereShown(&dialog));
        ClickOnScreen(button.center());
        QTRY_VERIFY_WITH_TIMEOUT(user.Done(), kBoundMs);
        QVERIFY2(window.contains(shownMenu.topLeft()) &&
                     qAbs(shownMenu.top() - button.bottom()) <= 2 &&
                     qAbs(shownMenu.left() - button.left()) <= button.width(),
                 qPrintable(QStringLiteral("window %1,%2 button %3,%4 menu %5,%6")
                                .arg(window.x())
                                .arg(window.y())
                                .arg(button.x())
                                .arg(button.bottom())
                                .arg(shownMenu.x())
                                .arg(shownMenu.y())));
        QVERIFY2(window.contains(dialog.center()), Places(window, "dialog", dialog).constData());
    }

private slots:
    // Each start is a new window; the window manager's placement raced Qt's record in some.
    void menusAndDialogsOpenOverTheWindow_data()
    {
        QTest::addColumn<int>("start");
        for (int start = 1; start <= 4; ++start) {
            QTest::addRow("start %d", start) << start;
        }
    }

    void menusAndDialogsOpenOverTheWindow()
    {
        QTRY_VERIFY_WITH_TIMEOUT(IsManaged(m_dlg.get()), kBoundMs);
        VerifyAddMenuAndDialogOverTheWindow();

        const QPoint moved = ShownGeometry(m_dlg.get()).topLeft() + QPoint(-150, 90);
        testenv::RunTool("xdotool", {"windowmove", QString::number(m_dlg->winId()),
                                     QString::number(moved.x()), QString::number(moved.y())});
        QTRY_COMPARE_WITH_TIMEOUT(ShownGeometry(m_dlg.get()).topLeft(), moved, kBoundMs);
        VerifyAddMenuAndDialogOverTheWindow();
    }

    // Files named on the command line are checked by the wizard working hidden; its refusal
    // stands over the main window.
    void aRefusalOfTheHiddenWizardStandsOverTheWindow()
    {
        QTRY_VERIFY_WITH_TIMEOUT(IsManaged(m_dlg.get()), kBoundMs);
        QFile file(m_dir->filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        LocalConfig::GetInstance()->SetOutputDir(file.fileName() + QStringLiteral("/inner"));
        QRect box;
        ModalDriver user(NoteWhereShown(&box));
        m_dlg->AddFiles({filetaskkit::Fixture("converter/clip_h264_aac.mp4")});
        QTRY_VERIFY_WITH_TIMEOUT(user.Done(), kBoundMs);
        const QRect window = ShownGeometry(m_dlg.get());
        QVERIFY2(window.contains(box.center()), Places(window, "box", box).constData());
    }
};

int main(int argc, char** argv)
{
    return testenv::RunWithWindowManager(argc, argv, "1600x1000", [argc, argv] {
        // As the programs' own start does.
        WindowPositionSync::Install();
        QuintarPlacementTest test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "QuintarPlacementTest.moc"
