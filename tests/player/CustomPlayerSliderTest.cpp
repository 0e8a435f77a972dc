// The progress slider: how pointer columns map to values, presses, drags and the repeat marks, and
// the groove picture in each state. A 416-pixel slider has a 400-pixel groove from x 8.
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include "CustomPlayerSlider.h"
#include "SkinManager.h"
#include "SliderTips.h"

namespace {

// Widget x of groove column 0. Eight pixels on each side of a 416-pixel slider leave 416 - 16 =
// 400 columns, and the expected values below rest on that width.
constexpr int kGrooveLeft = 8;
// First of the groove's four pixel rows, 15 to 18, so kGrooveTop + 3 is the last one.
constexpr int kGrooveTop = 15;
// Top of the value range. A column maps to column * 65535 / 400 and a value back to value * 400 /
// 65535, both rounded down, so column 200 gives 32767 while 32767 lands on column 199.
constexpr int kMax = 65535;

// sendEvent runs the handlers before it returns and leaves the event with the caller, so a stack
// event will do and a spy can be read on the next line.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Qt counts the button that goes down among the held ones, hence the same value in both places.
void Press(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseButtonPress, pos, button, button);
}

// No button causes a move, so only `held` tells a drag from a hover: the default is a left drag,
// Qt::NoButton a hover.
void Move(QWidget* w, QPoint pos, Qt::MouseButtons held = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, held);
}

// A released button is no longer held, so the held set is empty.
void Release(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

// Turns a groove column into a widget point, on the groove's second row unless y is given. Columns
// outside 0 to 399 are allowed, to aim just beside the groove.
QPoint Column(int column, int y = kGrooveTop + 1)
{
    return QPoint(kGrooveLeft + column, y);
}

// The handle and both marks carry object names, so the groove is found as the label without one.
// Naming it, or adding another unnamed label, would break this lookup.
QLabel* Groove(CustomPlayerSlider& slider)
{
    for (QLabel* label : slider.findChildren<QLabel*>())
        if (label->objectName().isEmpty())
            return label;
    return nullptr;
}

// Reads row 1 of the picture held by the groove label, not of the screen, so a handle or mark
// lying over the groove does not affect the colour.
QColor GrooveColourAt(CustomPlayerSlider& slider, int column)
{
    return Groove(slider)->pixmap().toImage().pixelColor(column, 1);
}

QLabel* Mark(CustomPlayerSlider& slider, const char* name)
{
    return slider.findChild<QLabel*>(name);
}

}  // namespace

// Each test works on its own slider, built by init() and deleted by cleanup(), so no value, mark
// or hover state carries over. Expected numbers are written for range 0 to 65535 over 400 columns.
class CustomPlayerSliderTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void geometry();
    void pressMapsColumnToValue_data();
    void pressMapsColumnToValue();
    void dragFollowsPointerUpToJustPastTheGroove();
    void hoverReportsValueOrInvalid();
    void setValueOutsideRangeChangesNothing();
    void repeatPoints();
    void dragMarks();
    void inactiveSliderHidesMarksAndHandle();
    void groovePaintsTheRepeatRange();
    void releaseAlwaysReported();
    void tipShowsItsTextOverTheSkinPicture();

private:
    // Has no parent widget, so cleanup() has to delete it.
    CustomPlayerSlider* m_pSlider = nullptr;
};

// QtTest calls this before each test function and each data row. The range and size set here are
// what every expected column and value below is computed from.
void CustomPlayerSliderTest::init()
{
    m_pSlider = new CustomPlayerSlider();
    QVERIFY(m_pSlider->Init());
    m_pSlider->SetMinimum(0);
    m_pSlider->SetMaximum(kMax);
    m_pSlider->resize(416, 24);
    m_pSlider->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pSlider));
    // The groove may get its width only after the resize has been processed, and a press sent
    // before that would map to other values.
    QTRY_COMPARE_WITH_TIMEOUT(Groove(*m_pSlider)->width(), 400, 5000);
}

// Also runs after a failed test, which returns early from its own body, so the slider is freed
// here and not in the tests.
void CustomPlayerSliderTest::cleanup()
{
    delete m_pSlider;
    m_pSlider = nullptr;
}

void CustomPlayerSliderTest::geometry()
{
    QCOMPARE(m_pSlider->height(), 24);
    QCOMPARE(Groove(*m_pSlider)->geometry(), QRect(kGrooveLeft, kGrooveTop, 400, 4));
    // The area that takes presses is the groove with two more rows above and below: it starts at
    // 15 - 2 = 13 and is 4 + 2 + 2 = 8 rows high.
    QCOMPARE(m_pSlider->GetGrooveRect(), QRect(kGrooveLeft, kGrooveTop - 2, 400, 8));
    auto* handle = m_pSlider->findChild<QLabel*>("m_pLabelSliderHandle");
    QVERIFY(handle != nullptr);
    QCOMPARE(handle->size(), QSize(16, 16));
    QVERIFY(!handle->isVisible());
    QCOMPARE(Mark(*m_pSlider, "m_pLabelRepeatPointA")->size(), QSize(17, 23));
    QCOMPARE(Mark(*m_pSlider, "m_pLabelRepeatPointB")->size(), QSize(17, 23));
    // The handle is centred over the position column and over the groove.
    m_pSlider->SetValue(kMax / 2);
    // 32767 stands at column 199, so x is 8 + 199 less half of the 16-pixel handle. With y at 15 -
    // 6 = 9 the handle's middle is at 17, as is that of groove rows 15 to 18.
    QCOMPARE(handle->pos(), QPoint(kGrooveLeft + 199 - 8, kGrooveTop - 6));
}

// A row that is not taken expects 0 because that is the fresh slider's value, left as it was.
void CustomPlayerSliderTest::pressMapsColumnToValue_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("value");
    QTest::newRow("first column") << Column(0) << true << 0;
    QTest::newRow("middle") << Column(200) << true << 32767;
    // 399 * 65535 / 400 is 65371, so a press cannot reach the maximum; a drag to column 400 can.
    QTest::newRow("last column") << Column(399) << true << 65371;
    QTest::newRow("2 px above") << Column(100, kGrooveTop - 2) << true << 16383;
    QTest::newRow("3 px above") << Column(100, kGrooveTop - 3) << false << 0;
    // Row 15 + 3 + 2 = 20 is the last one that takes a press; row 21 in the next case is outside.
    QTest::newRow("2 px below") << Column(100, kGrooveTop + 3 + 2) << true << 16383;
    QTest::newRow("3 px below") << Column(100, kGrooveTop + 3 + 3) << false << 0;
    QTest::newRow("left of the groove") << Column(-1) << false << 0;
    QTest::newRow("just past the groove") << Column(400) << false << 0;
}

void CustomPlayerSliderTest::pressMapsColumnToValue()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, taken);
    QFETCH(int, value);
    QSignalSpy pressed(m_pSlider, &CustomPlayerSlider::Sig_MousePress);
    QSignalSpy changed(m_pSlider, &CustomPlayerSlider::Sig_ChangeValue);
    Press(m_pSlider, pos);
    QCOMPARE(pressed.count(), taken ? 1 : 0);
    QCOMPARE(changed.count(), taken ? 1 : 0);
    QCOMPARE(m_pSlider->GetValue(), value);
    if (taken)
        QCOMPARE(changed.at(0).at(0).toInt(), value);
    // The spies keep counting from the left press, so an unchanged count shows that the right
    // button presses nothing.
    Press(m_pSlider, pos, Qt::RightButton);
    QCOMPARE(pressed.count(), taken ? 1 : 0);
}

// A drag starts only with a press on the groove, but then accepts column 400, one past the last,
// so that the maximum can be reached: 400 * 65535 / 400 = 65535. Column 401 is ignored and the
// value stays.
void CustomPlayerSliderTest::dragFollowsPointerUpToJustPastTheGroove()
{
    QSignalSpy changed(m_pSlider, &CustomPlayerSlider::Sig_ChangeValue);
    Press(m_pSlider, Column(100));
    Move(m_pSlider, Column(100, 0));  // y is not looked at during a drag
    Move(m_pSlider, Column(400));
    Move(m_pSlider, Column(401));
    // The press and the moves to columns 100 and 400 report; the move to 401 does not.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(1).at(0).toInt(), 16383);  // unchanged value still reported
    QCOMPARE(changed.at(2).at(0).toInt(), kMax);
    QCOMPARE(m_pSlider->GetValue(), kMax);
    Release(m_pSlider, Column(401));
    // Without a held button a move only reports the hovered value.
    Move(m_pSlider, Column(10), Qt::NoButton);
    QCOMPARE(changed.count(), 3);
}

// The signal carries a valid flag, the global pointer position and the value. Hovering looks at
// the column only, so y 0 counts, and it accepts column 400 as a drag does. Beyond that the flag
// is false and the other two are zero.
void CustomPlayerSliderTest::hoverReportsValueOrInvalid()
{
    QSignalSpy hovered(m_pSlider, &CustomPlayerSlider::Sig_MouseMoveValue);
    Move(m_pSlider, Column(200, 0), Qt::NoButton);
    Move(m_pSlider, Column(400), Qt::NoButton);
    Move(m_pSlider, Column(401), Qt::NoButton);
    QCOMPARE(hovered.count(), 3);
    QCOMPARE(hovered.at(0).at(0).toBool(), true);
    QCOMPARE(hovered.at(0).at(1).toPoint(), m_pSlider->mapToGlobal(Column(200, 0)));
    QCOMPARE(hovered.at(0).at(2).toUInt(), 32767u);
    QCOMPARE(hovered.at(1).at(2).toUInt(), 65535u);
    QCOMPARE(hovered.at(2).at(0).toBool(), false);
    QCOMPARE(hovered.at(2).at(1).toPoint(), QPoint(0, 0));
    QCOMPARE(hovered.at(2).at(2).toUInt(), 0u);
}

void CustomPlayerSliderTest::setValueOutsideRangeChangesNothing()
{
    m_pSlider->SetValue(1000);
    // The picture is compared too, since a refused value must not move the painted position
    // either.
    const QImage before = Groove(*m_pSlider)->pixmap().toImage();
    for (int bad : {-1, kMax + 1}) {
        m_pSlider->SetValue(bad);
        QCOMPARE(m_pSlider->GetValue(), 1000);
        QCOMPARE(Groove(*m_pSlider)->pixmap().toImage(), before);
    }
    m_pSlider->SetValue(kMax);
    QCOMPARE(m_pSlider->GetValue(), kMax);
}

void CustomPlayerSliderTest::repeatPoints()
{
    // Start with the opposite of the expected result, so the check also shows that the getter
    // writes through its pointer.
    bool set = true;
    unsigned value = 1;
    QVERIFY(!m_pSlider->SetRepeatPointA(kMax + 1u));
    QVERIFY(!m_pSlider->SetRepeatPointB(kMax + 1u));
    m_pSlider->GetRepeatPointA(&set, &value);
    QVERIFY(!set);
    // B alone brings A at the start of the groove.
    QVERIFY(m_pSlider->SetRepeatPointB(32767));
    m_pSlider->GetRepeatPointA(&set, &value);
    QVERIFY(set);
    QCOMPARE(value, 0u);
    QVERIFY(Mark(*m_pSlider, "m_pLabelRepeatPointA")->isVisible());
    QVERIFY(Mark(*m_pSlider, "m_pLabelRepeatPointB")->isVisible());
    // A mark is 17 pixels wide and its ninth column marks the spot, so at x 0 it stands over
    // widget x 8, which is groove column 0.
    QCOMPARE(Mark(*m_pSlider, "m_pLabelRepeatPointA")->pos(), QPoint(0, 0));
    // The mark's ninth column stands over groove column 199.
    QCOMPARE(Mark(*m_pSlider, "m_pLabelRepeatPointB")->pos(), QPoint(199, 0));
    m_pSlider->ClearRepeatPoints();
    QVERIFY(!Mark(*m_pSlider, "m_pLabelRepeatPointA")->isVisible());
    QVERIFY(!Mark(*m_pSlider, "m_pLabelRepeatPointB")->isVisible());
    // Clearing resets only the set flags, so a caller has to look at the flag before using the
    // value.
    m_pSlider->GetRepeatPointB(&set, &value);
    QVERIFY(!set);
    QCOMPARE(value, 32767u);  // the values stay
}

// Dragging a mark only reports the wanted value; the owner has to call SetRepeatPointA or
// SetRepeatPointB to move it. Mark A must stay below B and B above A, and moves that break this
// order or give the mark's own value are not reported.
void CustomPlayerSliderTest::dragMarks()
{
    QVERIFY(m_pSlider->SetRepeatPointA(16383));  // column 99
    QVERIFY(m_pSlider->SetRepeatPointB(32767));  // column 199
    QSignalSpy marks(m_pSlider, &CustomPlayerSlider::Sig_ChangeRepeatValue);
    QSignalSpy changed(m_pSlider, &CustomPlayerSlider::Sig_ChangeValue);
    // A press on mark A where it overlaps the groove drags the mark, not the handle.
    Press(m_pSlider, Column(99));
    QCOMPARE(changed.count(), 0);
    // Column 100 gives 16383, the value mark A already has, though A is drawn at column 99.
    Move(m_pSlider, Column(100));  // its own value: nothing
    Move(m_pSlider, Column(150));  // before B
    // Column 200 gives 32767, equal to B, so equal values are refused as well.
    Move(m_pSlider, Column(200));  // onto B: nothing
    Move(m_pSlider, Column(300));  // past B: nothing
    Release(m_pSlider, Column(300));
    QCOMPARE(marks.count(), 1);
    QCOMPARE(marks.at(0).at(0).toBool(), true);
    // 150 * 65535 / 400, rounded down. The flag before it is true for mark A and false for mark B.
    QCOMPARE(marks.at(0).at(1).toUInt(), 24575u);
    // The slider does not move the mark itself.
    bool set = false;
    unsigned value = 0;
    m_pSlider->GetRepeatPointA(&set, &value);
    QCOMPARE(value, 16383u);
    marks.clear();
    Press(m_pSlider, Column(199));
    // Column 99 gives 16219, which is below A's 16383.
    Move(m_pSlider, Column(99));  // before A: nothing
    Move(m_pSlider, Column(250));
    Release(m_pSlider, Column(250));
    QCOMPARE(marks.count(), 1);
    QCOMPARE(marks.at(0).at(0).toBool(), false);
    QCOMPARE(marks.at(0).at(1).toUInt(), 40959u);
    // Where the marks overlap, A wins.
    QVERIFY(m_pSlider->SetRepeatPointB(16547));  // column 100
    marks.clear();
    Press(m_pSlider, Column(100));
    // Column 50 gives 8191, which is valid for A but below A and so refused for B. One report
    // therefore proves that A was picked.
    Move(m_pSlider, Column(50));
    Release(m_pSlider, Column(50));
    QCOMPARE(marks.count(), 1);
    QCOMPARE(marks.at(0).at(0).toBool(), true);
}

void CustomPlayerSliderTest::inactiveSliderHidesMarksAndHandle()
{
    QVERIFY(m_pSlider->SetRepeatPointA(100));
    QVERIFY(m_pSlider->SetRepeatPointB(40000));
    m_pSlider->SetValue(20000);
    // A synthetic enter event stands in for the real pointer, because the handle shows only while
    // the pointer is over the slider.
    QEnterEvent enter(QPointF(20, 16), QPointF(20, 16), m_pSlider->mapToGlobal(QPointF(20, 16)));
    QCoreApplication::sendEvent(m_pSlider, &enter);
    m_pSlider->SetValue(20001);
    auto* handle = m_pSlider->findChild<QLabel*>("m_pLabelSliderHandle");
    QVERIFY(handle->isVisible());
    m_pSlider->SetActive(false);
    QVERIFY(!handle->isVisible());
    QVERIFY(!Mark(*m_pSlider, "m_pLabelRepeatPointA")->isVisible());
    QVERIFY(!Mark(*m_pSlider, "m_pLabelRepeatPointB")->isVisible());
    const QColor rest = SkinManager::GetInstance()->GetResColor(36, 3);
    // With value 20001 at column 122 and B at column 244, these columns lie before the position,
    // between it and B, and past B. An inactive slider paints all three alike.
    for (int column : {0, 150, 399})
        QCOMPARE(GrooveColourAt(*m_pSlider, column), rest);
    m_pSlider->SetActive(true);
    // Activating again does not bring the marks back, while the handle returns because the pointer
    // has not left.
    QVERIFY(!Mark(*m_pSlider, "m_pLabelRepeatPointA")->isVisible());
    QVERIFY(handle->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_pSlider, &leave);
    m_pSlider->SetValue(0);
    QVERIFY(!handle->isVisible());
}

// Without marks the groove has two colours, split at the position column. With both marks it has
// four parts: before A, A to the position, the position to B, and from B on.
void CustomPlayerSliderTest::groovePaintsTheRepeatRange()
{
    SkinManager* skin = SkinManager::GetInstance();
    m_pSlider->SetValue(32767);  // column 199
    QCOMPARE(GrooveColourAt(*m_pSlider, 0), skin->GetResColor(36, 1));
    QCOMPARE(GrooveColourAt(*m_pSlider, 199), skin->GetResColor(36, 3));
    QCOMPARE(GrooveColourAt(*m_pSlider, 198), skin->GetResColor(36, 1));
    QVERIFY(m_pSlider->SetRepeatPointA(16383));  // column 99
    QVERIFY(m_pSlider->SetRepeatPointB(49151));  // column 299
    const struct {
        int column;
        // Pairs on both sides of each border, 98 and 99, 198 and 199, 298 and 299, show that a
        // border column belongs to the part on its right.
        int colour;
    } expected[] = {{0, 0}, {98, 0}, {99, 1}, {198, 1}, {199, 2}, {298, 2}, {299, 3}, {399, 3}};
    for (const auto& e : expected)
        QVERIFY2(GrooveColourAt(*m_pSlider, e.column) == skin->GetResColor(36, e.colour),
                 qPrintable(QString("column %1").arg(e.column)));
}

// Point (2, 2) lies outside the press area, so no press is reported, yet the release is, for
// either button. A listener cannot assume that each release follows a reported press.
void CustomPlayerSliderTest::releaseAlwaysReported()
{
    QSignalSpy released(m_pSlider, &CustomPlayerSlider::Sig_MouseRelease);
    QSignalSpy pressed(m_pSlider, &CustomPlayerSlider::Sig_MousePress);
    Press(m_pSlider, QPoint(2, 2));
    Release(m_pSlider, QPoint(2, 2));
    Release(m_pSlider, QPoint(2, 2), Qt::RightButton);
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(released.count(), 2);
}

void CustomPlayerSliderTest::tipShowsItsTextOverTheSkinPicture()
{
    SliderTips tip;
    QVERIFY(tip.Init());
    QVERIFY(tip.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(tip.testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(tip.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(tip.size(), QSize(140, 36));
    auto* label = tip.findChild<QLabel*>("m_pLabelText");
    QVERIFY(label != nullptr);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    tip.SetTipText("2024/03/05 12:00:00");
    QCOMPARE(label->text(), QString("2024/03/05 12:00:00"));
    // The background picture comes from the skin and is drawn under the text.
    tip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tip));
    const QImage shot = tip.grab().toImage();
    QImage picture(SkinManager::GetInstance()->GetOtherResPath(37, 0));
    QVERIFY(!picture.isNull());
    // Pixel (1, 1) is in the corner, away from the centred text. rgb() leaves out the alpha, so
    // only the colours are compared.
    QCOMPARE(shot.pixelColor(1, 1).rgb(), picture.pixelColor(1, 1).rgb());
}

QTEST_MAIN(CustomPlayerSliderTest)
#include "CustomPlayerSliderTest.moc"
