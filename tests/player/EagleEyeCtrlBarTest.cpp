// The fisheye control panel: its layout, held direction buttons that repeat until released, the
// auto-scan button's state, the speed slider and folding the panel.
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "CCustomSlider.h"
#include "CLanguageParser.h"
#include "CSkinButton.h"
#include "EagleEyeCtrlBar.h"

namespace {

constexpr int kWaitMs = 5000;

// Searches all descendants by object name and returns null when no push button has it. The tests
// use the result unchecked, so renaming a button in the panel breaks them here.
QPushButton* Button(EagleEyeCtrlBar& bar, const char* name)
{
    return bar.findChild<QPushButton*>(name);
}

}  // namespace

// Qt Test finds the tests as private slots and runs initTestCase before the others. Since Q_OBJECT
// stands in a .cpp file, the moc output has to be included at the end.
class EagleEyeCtrlBarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layout();
    void heldButtonRepeatsUntilReleased();
    void autoButtonState();
    void sliderSpeedAndToolTip();
    void arrowAndTitleFoldThePanel();
};

void EagleEyeCtrlBarTest::initTestCase()
{
    // The tool tip and title checks compare translated texts, so the string file must be loaded
    // before a panel is built.
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void EagleEyeCtrlBarTest::layout()
{
    EagleEyeCtrlBar bar(nullptr);
    QVERIFY(bar.Init());
    // A repeated Init must succeed as well, and the checks below then apply to a panel that was
    // initialised twice.
    QVERIFY(bar.Init());
    QCOMPARE(bar.maximumHeight(), 280);
    auto* grid = bar.findChild<QGridLayout*>();
    QVERIFY(grid != nullptr);
    const char* const names[3][3] = {{"PTZm_pBtnLeftUp", "PTZm_pBtnUp", "PTZm_pBtnRightUp"},
                                     {"PTZm_pBtnLeft", "PTZm_pBtnAuto", "PTZm_pBtnRight"},
                                     {"PTZm_pBtnLeftDown", "PTZm_pBtnDown", "PTZm_pBtnRightDown"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            QWidget* cell = grid->itemAtPosition(row, column)->widget();
            QCOMPARE(cell->objectName(), QString(names[row][column]));
            QCOMPARE(cell->size(), QSize(48, 48));
        }
    QCOMPARE(Button(bar, "PTZm_pBtnAuto")->focusPolicy(), Qt::NoFocus);
    auto* slider = bar.findChild<CCustomSlider*>("PTZm_pSldAutoSpeed");
    QVERIFY(slider != nullptr);
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->maximum(), 100);
    QCOMPARE(slider->value(), 50);
    QCOMPARE(slider->width(), 180);
    QVERIFY(bar.findChild<QWidget*>("m_pWgtTitleBar") != nullptr);
    QVERIFY(bar.findChild<QWidget*>("m_pWgtCtrlBar") != nullptr);
}

void EagleEyeCtrlBarTest::heldButtonRepeatsUntilReleased()
{
    EagleEyeCtrlBar bar(nullptr);
    QVERIFY(bar.Init());
    QSignalSpy steps(&bar, &EagleEyeCtrlBar::SigPTZBtn);
    bar.findChild<CCustomSlider*>("PTZm_pSldAutoSpeed")->ChangeValue(100);  // 2 ms repeat
    QPushButton* right = Button(bar, "PTZm_pBtnRightDown");
    // Emitting the signal runs the connected slots directly, without a mouse event. The first step
    // is expected at once, before the event loop can deliver a timer tick.
    emit right->pressed();
    QCOMPARE(steps.count(), 1);
    QCOMPARE(steps.at(0).at(0).toInt(), 8);
    QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 4, kWaitMs);
    for (const QList<QVariant>& step : steps)
        QCOMPARE(step.at(0).toInt(), 8);
    emit right->released();
    // The first tick after the release ends the repeat without another step.
    const int released = steps.count();
    // With a 2 ms repeat, 100 ms leaves room for dozens of ticks, so a repeat that did not stop
    // would raise the count.
    QTest::qWait(100);
    QCOMPARE(steps.count(), released);
}

void EagleEyeCtrlBarTest::autoButtonState()
{
    EagleEyeCtrlBar bar(nullptr);
    QVERIFY(bar.Init());
    QSignalSpy steps(&bar, &EagleEyeCtrlBar::SigPTZBtn);
    QPushButton* autoButton = Button(bar, "PTZm_pBtnAuto");
    // Setting the state from code checks the button but must not send a step; only a click does
    // that.
    bar.SetPTZAutoState(true);
    QVERIFY(autoButton->isChecked());
    QCOMPARE(steps.count(), 0);
    autoButton->click();
    QVERIFY(!autoButton->isChecked());
    // takeFirst removes the entry, so the next look at the front sees the next signal. Switching
    // the scan off and on both send 3.
    QCOMPARE(steps.takeFirst().at(0).toInt(), 3);
    autoButton->click();
    QVERIFY(autoButton->isChecked());
    QCOMPARE(steps.takeFirst().at(0).toInt(), 3);
    // A direction while the scan shows releases the auto button and sends the direction.
    emit Button(bar, "PTZm_pBtnLeft")->pressed();
    emit Button(bar, "PTZm_pBtnLeft")->released();
    QVERIFY(!autoButton->isChecked());
    // The front entry is already 2, so releasing the auto button did not send a 3 ahead of the
    // direction.
    QCOMPARE(steps.takeFirst().at(0).toInt(), 2);
}

void EagleEyeCtrlBarTest::sliderSpeedAndToolTip()
{
    EagleEyeCtrlBar bar(nullptr);
    QVERIFY(bar.Init());
    bar.RetranslateUi();
    auto* slider = bar.findChild<CCustomSlider*>("PTZm_pSldAutoSpeed");
    QCOMPARE(slider->toolTip(), QString("Auto-Scan Speed: 50"));
    QSignalSpy speeds(&bar, &EagleEyeCtrlBar::SigPTZAutoSpeed);
    // One change of the slider must give exactly one speed signal and update the tool tip along
    // with it.
    QVERIFY(slider->ChangeValue(75));
    QCOMPARE(speeds.count(), 1);
    QCOMPARE(speeds.at(0).at(0).toInt(), 75);
    QCOMPARE(slider->toolTip(), QString("Auto-Scan Speed: 75"));
    // The slot is called directly, so the value reaches the panel's own range check without
    // passing through the slider.
    bar.On_SldChangeValue(0);  // outside 1..100: the speed stays
    QCOMPARE(slider->toolTip(), QString("Auto-Scan Speed: 75"));
    QCOMPARE(bar.findChild<QLabel*>()->text(), QString("PTZ Control"));
}

void EagleEyeCtrlBarTest::arrowAndTitleFoldThePanel()
{
    EagleEyeCtrlBar bar(nullptr);
    QVERIFY(bar.Init());
    bar.resize(260, 280);
    bar.show();
    // isVisible is true only when the ancestors are shown too, so the panel window has to be up
    // before folding can be checked.
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto* panel = bar.findChild<QWidget*>("m_pWgtCtrlBar");
    auto* arrow = bar.findChild<CSkinButton*>();
    // Two null pictures would compare equal, so the arrow must have a real one before the
    // comparisons below mean anything.
    QVERIFY(!arrow->CurrentStatePixmap().isNull());
    const QImage folded = arrow->CurrentStatePixmap().toImage();
    // The first toggle only changes the picture: the panel is already shown.
    arrow->click();
    QVERIFY(panel->isVisible());
    QVERIFY(arrow->CurrentStatePixmap().toImage() != folded);
    arrow->click();
    QVERIFY(!panel->isVisible());
    QCOMPARE(arrow->CurrentStatePixmap().toImage(), folded);
    // A press on the title bar outside the arrow toggles as well; elsewhere it does nothing.
    auto* title = bar.findChild<QWidget*>("m_pWgtTitleBar");
    // The press goes to the bar itself, with the middle of the title mapped into the bar's
    // coordinates.
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier,
                      title->mapTo(&bar, QPoint(title->width() / 2, title->height() / 2)));
    QVERIFY(panel->isVisible());
    // The panel is open at this point, so a right press that toggled would hide it.
    QTest::mousePress(&bar, Qt::RightButton, Qt::NoModifier, title->mapTo(&bar, QPoint(3, 3)));
    QVERIFY(panel->isVisible());
}

QTEST_MAIN(EagleEyeCtrlBarTest)
#include "EagleEyeCtrlBarTest.moc"
