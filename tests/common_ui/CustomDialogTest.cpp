// CustomDialog: the frame it builds, the order of its virtual operations, its results and the drag
// by the title bar; CustomWidget's own frame and maximize toggle.
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "CSkinButton.h"
#include "CustomDialog.h"
#include "CustomWidget.h"
#include "SkinManager.h"
#include "TestSkinFolder.h"

namespace {

// Records every virtual operation that reaches it, as a dialog of the programs would override them.
class RecordingDialog : public CustomDialog {
public:
    using CustomDialog::CustomDialog;
    // Each override appends its name before it hands on to the base, so a call made from inside
    // another one is listed after its caller.
    QStringList calls;

    // The overrides return what the base returns, so recording changes nothing in how the dialog
    // under test behaves.
    bool SetupUI(QDialog* dialog) override
    {
        calls << "SetupUI";
        return CustomDialog::SetupUI(dialog);
    }
    void ReTranslateUI(QDialog* dialog) override
    {
        calls << "ReTranslateUI";
        CustomDialog::ReTranslateUI(dialog);
    }
    bool ConnectSignals() override
    {
        calls << "ConnectSignals";
        return CustomDialog::ConnectSignals();
    }
    bool InitBkgs() override
    {
        calls << "InitBkgs";
        return CustomDialog::InitBkgs();
    }
    bool On_Exit() override
    {
        calls << "On_Exit";
        return CustomDialog::On_Exit();
    }
    bool On_OK() override
    {
        calls << "On_OK";
        return CustomDialog::On_OK();
    }
    bool On_Cancel() override
    {
        calls << "On_Cancel";
        return CustomDialog::On_Cancel();
    }
    bool On_Apply() override
    {
        calls << "On_Apply";
        return CustomDialog::On_Apply();
    }

    // The building order every dialog of the suite follows.
    bool Init()
    {
        // The qualified name goes past the override above, so this call leaves no entry in
        // `calls`; ReTranslateUI below is called the same way.
        if (!CustomDialog::SetupUI(this))
            return false;
        // These two go through virtual dispatch and are recorded. They must follow SetupUI:
        // without the widgets it builds, both return false, as beforeSetupUiTheSettersRefuse
        // checks.
        InitBkgs();
        ConnectSignals();
        CustomDialog::ReTranslateUI(this);
        return true;
    }

    // The accessors hand out the base's own pointers. The tests read them after Init(), when the
    // frame exists.
    QWidget* TitleBar() const { return m_pTitleBar; }
    QWidget* SubContainer() const { return m_pSubContainer; }
    CSkinButton* ExitButton() const { return m_pBtnExit; }
    CSkinButton* BaseButton(int i) const
    {
        // The index is 0 for OK, 1 for Cancel and 2 for Apply, and must stay in that range. The -1
        // that the data table uses for the close button has to be sorted out by the caller.
        CSkinButton* buttons[] = {m_pBtnBaseOK, m_pBtnBaseCancel, m_pBtnBaseApply};
        return buttons[i];
    }
    QVBoxLayout* ClientLayout() const { return m_pClientLayout; }
};

// Takes a screen position and maps it to the target at the moment of sending, so a drag that has
// already moved the dialog still gets a matching local position. sendEvent runs the handler before
// it returns, which lets the event live on the stack and the caller check the state at once.
void SendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

class CustomDialogTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test and cleanupTestCase once after the last, so all
    // tests share one skin folder.
    void initTestCase() { m_skin = std::make_unique<TestSkinFolder>(); }
    void cleanupTestCase() { m_skin.reset(); }

    void virtualSlotsStandInTheInterfaceOrder();
    void connectionsReachTheOverrides_data();
    void connectionsReachTheOverrides();
    void buildsTheFrameOnceWithTheStatedSizes();
    void beforeSetupUiTheSettersRefuse();
    void resultsOfTheModalRun_data();
    void resultsOfTheModalRun();
    void escapeClosesOnlyWhenAllowed();
    void dragByTheTitleBar_data();
    void dragByTheTitleBar();
    void customWidgetToggleAndFrame();

private:
    std::unique_ptr<TestSkinFolder> m_skin;
};

void CustomDialogTest::virtualSlotsStandInTheInterfaceOrder()
{
    // Subclasses in other modules override by this order, so the slots keep it.
    const QMetaObject& meta = CustomDialog::staticMetaObject;
    // methodOffset() skips what CustomDialog inherits, and the type check drops signals and other
    // invokable methods. What remains is its own slots in declaration order.
    QStringList slotNames;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            slotNames << QString::fromLatin1(meta.method(i).name());
    // The whole list is compared, so a slot that is added, removed, renamed or moved fails here.
    QCOMPARE(slotNames, QStringList({"On_ShowMinimized", "On_ShowMaximized", "On_Exit", "On_OK",
                                     "On_Cancel", "On_Apply"}));

    RecordingDialog dialog;
    QVERIFY(dialog.Init());
    // SetupUI and ReTranslateUI are missing because Init() calls the base versions by qualified
    // name.
    QCOMPARE(dialog.calls, QStringList({"InitBkgs", "ConnectSignals"}));
}

void CustomDialogTest::connectionsReachTheOverrides_data()
{
    QTest::addColumn<int>("button");  // -1 the close button, else the base's OK, Cancel, Apply
    QTest::addColumn<QString>("expected");
    QTest::newRow("close") << -1 << "On_Exit";
    QTest::newRow("ok") << 0 << "On_OK";
    QTest::newRow("cancel") << 1 << "On_Cancel";
    QTest::newRow("apply") << 2 << "On_Apply";
}

void CustomDialogTest::connectionsReachTheOverrides()
{
    QFETCH(int, button);
    QFETCH(QString, expected);
    RecordingDialog dialog;
    QVERIFY(dialog.Init());
    // Drops the two entries Init() left, so the list holds just what the click causes.
    dialog.calls.clear();
    CSkinButton* target = button < 0 ? dialog.ExitButton() : dialog.BaseButton(button);
    target->click();
    // Exactly one entry is expected. A connection bound past the override would leave the list
    // empty, and a doubled connection, or a handler that calls another recorded one, would add a
    // second name.
    QCOMPARE(dialog.calls, QStringList({expected}));
}

void CustomDialogTest::buildsTheFrameOnceWithTheStatedSizes()
{
    RecordingDialog dialog;
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.GetBottomHLayout() == nullptr);
    QVERIFY(dialog.Init());
    // Both counts are taken before SetupUI runs a second time; that call must return true and add
    // nothing. Layout items are counted apart because a spacer is not a QObject and findChildren
    // would miss it.
    const int children = dialog.findChildren<QObject*>().size();
    const int clientItems = dialog.ClientLayout()->count();
    QVERIFY(dialog.CustomDialog::SetupUI(&dialog));
    QCOMPARE(dialog.findChildren<QObject*>().size(), children);
    QCOMPARE(dialog.ClientLayout()->count(), clientItems);

    QCOMPARE(dialog.TitleBar()->objectName(), QString("TitleBar"));
    QCOMPARE(dialog.SubContainer()->objectName(), QString("DialogSubContainer"));
    // Equal minimum and maximum fix the height at 30, whatever the layout offers.
    QCOMPARE(dialog.TitleBar()->minimumHeight(), 30);
    QCOMPARE(dialog.TitleBar()->maximumHeight(), 30);
    QCOMPARE(dialog.ExitButton()->size(), QSize(24, 24));
    QCOMPARE(dialog.BaseButton(0)->size(), QSize(79, 24));
    QVERIFY(dialog.GetClientWidget() != nullptr);
    // These widgets are looked up by object name, so the names are part of what the test holds
    // fixed.
    QWidget* row = dialog.findChild<QWidget*>("ModalBtnsContainer");
    QVERIFY(row != nullptr);
    QCOMPARE(row->maximumHeight(), 38);
    QVERIFY(dialog.SetIcon(QSize(18, 18), "icon.png"));
    QCOMPARE(dialog.findChild<QLabel*>("Icon")->size(), QSize(18, 18));
    QVERIFY(dialog.SetTitleText("A title"));
    QCOMPARE(dialog.findChild<QLabel*>("LabelTitle")->text(), QString("A title"));
}

void CustomDialogTest::beforeSetupUiTheSettersRefuse()
{
    // No SetupUI here: whatever needs the built widgets answers false, while On_Apply and
    // On_ShowMaximized still answer true, and the latter leaves the dialog unmaximized.
    CustomDialog dialog;
    QVERIFY(!dialog.SetIcon(QSize(16, 16), "x.png"));
    QVERIFY(!dialog.SetTitleText("x"));
    QVERIFY(!dialog.InitBkgs());
    QVERIFY(!dialog.ConnectSignals());
    QVERIFY(dialog.On_Apply());
    QVERIFY(dialog.On_ShowMaximized());
    QVERIFY(!dialog.isMaximized());
}

void CustomDialogTest::resultsOfTheModalRun_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::newRow("On_OK") << "ok" << 1;
    QTest::newRow("On_Cancel") << "cancel" << 0;
    // Closing by the button gives the same 0 as Cancel, so a caller of exec() cannot tell the two
    // apart.
    QTest::newRow("close button") << "close" << 0;
}

void CustomDialogTest::resultsOfTheModalRun()
{
    QFETCH(QString, action);
    QFETCH(int, result);
    RecordingDialog dialog;
    QVERIFY(dialog.Init());
    // exec() blocks, so the action is queued first and runs once the dialog's event loop turns.
    // The captures by reference hold because exec() returns before these locals go.
    QTimer::singleShot(0, &dialog, [&] {
        if (action == "ok")
            dialog.On_OK();
        else if (action == "cancel")
            dialog.On_Cancel();
        else
            dialog.ExitButton()->click();
    });
    QCOMPARE(dialog.exec(), result);
}

void CustomDialogTest::escapeClosesOnlyWhenAllowed()
{
    RecordingDialog dialog;
    QVERIFY(dialog.Init());
    // One dialog serves both halves: it has to survive the first Escape for the second to have
    // something to close.
    QVERIFY(dialog.SetAllowEscClose(false));
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    dialog.SetAllowEscClose(true);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void CustomDialogTest::dragByTheTitleBar_data()
{
    QTest::addColumn<QPoint>("press");  // relative to the dialog's top-left
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("moveBy");
    QTest::addColumn<bool>("drags");
    QTest::addColumn<QPoint>("endPos");
    // Must match the position dragByTheTitleBar() moves the dialog to; rows that do not drag
    // expect to find it still there.
    const QPoint start(200, 200);
    QTest::newRow("left press in title bar moves")
        << QPoint(40, 10) << int(Qt::LeftButton) << QPoint(30, 40) << true << QPoint(230, 240);
    // The move alone would give x 200 - 20 = 180 and y 200 - 260 = -60; the negative y is brought
    // back to 1 and x is kept.
    QTest::newRow("above the screen comes back to y 1")
        << QPoint(40, 10) << int(Qt::LeftButton) << QPoint(-20, -260) << true << QPoint(180, 1);
    // y 100 lies below the title bar, which is 30 high.
    QTest::newRow("press in the client area")
        << QPoint(40, 100) << int(Qt::LeftButton) << QPoint(30, 40) << false << start;
    // Same point and movement as the first row, so the button alone makes the difference.
    QTest::newRow("right press in title bar")
        << QPoint(40, 10) << int(Qt::RightButton) << QPoint(30, 40) << false << start;
}

void CustomDialogTest::dragByTheTitleBar()
{
    QFETCH(QPoint, press);
    QFETCH(int, button);
    QFETCH(QPoint, moveBy);
    QFETCH(bool, drags);
    QFETCH(QPoint, endPos);
    RecordingDialog dialog;
    QVERIFY(dialog.Init());
    dialog.resize(300, 200);
    dialog.move(200, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Showing the window can place it elsewhere, so the position is set again and waited for. The
    // expected end positions count from exactly (200, 200).
    dialog.move(200, 200);
    QTRY_COMPARE(dialog.pos(), QPoint(200, 200));

    // The dialog is frameless, so pos() is also the corner of its contents: a press at (40, 10)
    // lands at (240, 210) on the screen.
    const QPoint global = dialog.pos() + press;
    const auto mouseButton = static_cast<Qt::MouseButton>(button);
    // As in real Qt events, a press lists its own button among those held, a move names no button
    // but lists the held one, and a release lists none.
    SendMouse(&dialog, QEvent::MouseButtonPress, global, mouseButton, mouseButton);
    QCOMPARE(dialog.IsDragging(), drags);
    // A second press during the drag starts nothing new.
    SendMouse(&dialog, QEvent::MouseButtonPress, global + QPoint(5, 5), mouseButton, mouseButton);
    // The movement is measured from the first press. Had the second press at +(5, 5) restarted the
    // drag, the first row would end at (225, 235) instead of (230, 240).
    SendMouse(&dialog, QEvent::MouseMove, global + moveBy, Qt::NoButton, mouseButton);
    SendMouse(&dialog, QEvent::MouseButtonRelease, global + moveBy, mouseButton, Qt::NoButton);
    QVERIFY(!dialog.IsDragging());
    QTRY_COMPARE(dialog.pos(), endPos);
}

void CustomDialogTest::customWidgetToggleAndFrame()
{
    CustomWidget widget;
    QCOMPARE(widget.size(), QSize(614, 460));
    QCOMPARE(widget.objectName(), QString("pThis"));
    QVERIFY(widget.windowFlags() & Qt::FramelessWindowHint);
    QWidget* titleBar = widget.findChild<QWidget*>("m_pTitleBarContainer");
    QVERIFY(titleBar != nullptr);
    QCOMPARE(titleBar->maximumHeight(), 30);
    QCOMPARE(widget.windowTitle(), QString("Form"));
    widget.show();
    // The same slot maximizes and restores. The wait between the calls lets the first change take
    // effect before the second call toggles it back.
    QVERIFY(widget.On_ShowMaximized());
    QTRY_VERIFY(widget.isMaximized());
    QVERIFY(widget.On_ShowMaximized());
    QTRY_VERIFY(!widget.isMaximized());
}

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CustomDialogTest)
#include "CustomDialogTest.moc"
