// The click-to-seek slider, TextLabel's style text and the styled controls' names and images.
#include <QtTest>

#include "CCustomSlider.h"
#include "QCheckBoxEx.h"
#include "QComboBoxEx.h"
#include "QDoubleSpinBoxEx.h"
#include "QLineEditEx.h"
#include "QMenuEx.h"
#include "QRadioButtonEx.h"
#include "TextLabel.h"

namespace {

// Delivers the event directly, so the widget need not be shown or lie under the pointer. The
// height is halved to hit the middle of a horizontal slider.
void SendMouse(QWidget* target, QEvent::Type type, int x)
{
    const QPointF local(x, target->height() / 2);
    // The last button argument is the set still held after the event: none for a release, the left
    // one for a press or a move.
    QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

class StyledControlsTest : public QObject {
    Q_OBJECT

private slots:
    void sliderValues_data();
    void sliderValues();
    void sliderSignalsAndPressKeepsValue();
    void textLabelStyle();
    void styledControlsCarryTheirNamesAndImages();
};

void StyledControlsTest::sliderValues_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("x");  // -1 stands for the slider's width
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<int>("value");
    QTest::newRow("left edge gives minimum") << 1 << 100 << 0 << true << 1;
    QTest::newRow("right edge gives maximum") << 1 << 100 << -1 << true << 100;
    // 101 of 200 pixels on a range of 0 to 100 is 50.5, which is cut to 50.
    QTest::newRow("middle truncates") << 0 << 100 << 101 << true << 50;
    // When nothing is emitted, the expected value is the 30 that sliderValues() sets beforehand.
    QTest::newRow("left of a 0 slider is ignored") << 0 << 100 << -5 << false << 30;
    QTest::newRow("left of a 1 slider is ignored") << 1 << 100 << -10 << false << 30;
    // 260 of 200 pixels would give 130, so the value stops at the maximum of 100.
    QTest::newRow("past the right end is clamped") << 0 << 100 << 260 << true << 100;
}

void StyledControlsTest::sliderValues()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, x);
    QFETCH(bool, emitted);
    QFETCH(int, value);
    CCustomSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(minimum, maximum);
    slider.resize(200, 20);
    slider.setValue(30);
    QSignalSpy changed(&slider, &CCustomSlider::Sig_ChangeValue);
    // Swaps the -1 marker for the real width, 200, which means that a position of -1 itself cannot
    // be given in a row.
    SendMouse(&slider, QEvent::MouseButtonRelease, x == -1 ? slider.width() : x);
    QCOMPARE(changed.size(), emitted ? 1 : 0);
    if (emitted)
        QCOMPARE(changed.first().first().toInt(), value);
    QCOMPARE(slider.value(), value);
}

void StyledControlsTest::sliderSignalsAndPressKeepsValue()
{
    CCustomSlider slider;
    slider.setOrientation(Qt::Horizontal);
    slider.setRange(0, 100);
    // 100 pixels for a range of 0 to 100 make each position equal to its value, so x = 30 must end
    // as 30.
    slider.resize(100, 20);
    slider.setValue(50);
    QSignalSpy pressed(&slider, &CCustomSlider::Sig_MousePress);
    QSignalSpy released(&slider, &CCustomSlider::Sig_MouseRelease);
    QSignalSpy changed(&slider, &CCustomSlider::Sig_ChangeValue);
    SendMouse(&slider, QEvent::MouseButtonPress, 10);
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(slider.value(), 50);  // the slider's own press handling does not run
    SendMouse(&slider, QEvent::MouseMove, 20);
    SendMouse(&slider, QEvent::MouseButtonRelease, 30);
    // One change for the move and one for the release; the press adds none.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(released.size(), 1);
    QCOMPARE(slider.value(), 30);
    QVERIFY(!slider.ChangeValue(-1));
    QCOMPARE(slider.focusPolicy(), Qt::NoFocus);
}

void StyledControlsTest::textLabelStyle()
{
    TextLabel label;
    QVERIFY(label.styleSheet().contains("font-size: 10px"));
    QVERIFY(label.SetFontCfg(QColor(0, 0, 0), 14, true));
    // Compared character by character, so a change in tabs or spaces also fails. The rule selects
    // #TextLabel and works only while the object name checked at the end stays the same.
    QCOMPARE(label.styleSheet(),
             QString("#TextLabel {\n\tfont-family: \"Arial\";\n\tfont-size: "
                     "14px; \n   font-weight: bold; \n\tcolor: rgb(0,0,0); \n}"));
    // The colour's alpha, 4, is dropped: the style carries only rgb(1,2,3).
    QVERIFY(label.SetFontCfg(QColor(1, 2, 3, 4), "Serif", 9, false));
    QVERIFY(label.styleSheet().contains("\"Serif\""));
    QVERIFY(label.styleSheet().contains("rgb(1,2,3)"));
    QCOMPARE(label.objectName(), QString("TextLabel"));
}

void StyledControlsTest::styledControlsCarryTheirNamesAndImages()
{
    QCheckBoxEx check;
    QComboBoxEx combo;
    QDoubleSpinBoxEx spin;
    QLineEditEx edit;
    QMenuEx menu;
    QRadioButtonEx radio;
    const QList<QWidget*> widgets{&check, &combo, &spin, &edit, &menu, &radio};
    // Paired with the widgets by position, so both lists must be extended in the same order.
    const QStringList names{"QCheckBoxEx", "QComboBoxEx", "QDoubleSpinBoxEx",
                            "QLineEditEx", "QMenuEx",     "QRadioButtonEx"};
    for (int i = 0; i < widgets.size(); ++i) {
        QCOMPARE(widgets[i]->objectName(), names[i]);
        // Every image a style names is in the library's resources.
        static const QRegularExpression url("url\\((:/Resources/[^)]+)\\)");
        auto it = url.globalMatch(widgets[i]->styleSheet());
        // At least one image is required, since the loop below would otherwise pass without
        // checking anything.
        QVERIFY(it.hasNext());
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }
    }
    // Cleared first, so that the style found afterwards can only come from UpdateStyle.
    menu.setStyleSheet("");
    menu.UpdateStyle();
    QCOMPARE(menu.styleSheet(), QMenuEx::m_strStyle);
}

QTEST_MAIN(StyledControlsTest)
#include "StyledControlsTest.moc"
