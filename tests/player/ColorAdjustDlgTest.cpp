// The colour dialog: what each slider change, a reset and values from outside announce, in the
// order brightness, contrast, saturation, hue.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include "CLanguageParser.h"
#include "ColorAdjustDlg.h"

namespace {

using Values = QList<int>;

// Turns the recorded signals into lists of four numbers, oldest first, so that a whole sequence
// can be compared at once.
QList<Values> Emitted(const QSignalSpy& spy)
{
    QList<Values> all;
    for (const QList<QVariant>& args : spy)
        all << Values{args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt()};
    return all;
}

QSlider* Slider(ColorAdjustDlg& dlg, const QString& name)
{
    return dlg.findChild<QSlider*>("m_pSlider_" + name);
}

QString Number(ColorAdjustDlg& dlg, const QString& name)
{
    return dlg.findChild<QLabel*>("m_pLabelValue_" + name)->text();
}

// The names serve as endings of the widgets' object names, and their order matches
// SetColorValue()'s arguments, so kNames[i] belongs to values[i].
const QStringList kNames{"Brightness", "Contrast", "Saturation", "Hue"};

}  // namespace

// Watches Sig_AdjustColor with a spy while the sliders are moved by SetColorValue(), by the reset
// button or by a simulated drag. Every signal carries all four values, so the tests check
// intermediate states as well as the last one. Spies are attached after the dialog is set up,
// which keeps the signals of the preparation out of the counts.
class ColorAdjustDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void freshDialogStandsInTheMiddle();
    void setColorValue_data();
    void setColorValue();
    void resetAnnouncesTheMiddle_data();
    void resetAnnouncesTheMiddle();
    void draggingEmitsEveryStep();
    void texts();
};

void ColorAdjustDlgTest::initTestCase()
{
    // Loaded before any dialog exists, since texts() expects the words from this table.
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void ColorAdjustDlgTest::freshDialogStandsInTheMiddle()
{
    ColorAdjustDlg dlg(nullptr);
    QVERIFY(dlg.Init());
    for (const QString& name : kNames) {
        QCOMPARE(Slider(dlg, name)->value(), 64);
        QCOMPARE(Slider(dlg, name)->maximum(), 128);
        QCOMPARE(Slider(dlg, name)->minimum(), 0);
        QCOMPARE(Slider(dlg, name)->focusPolicy(), Qt::NoFocus);
        QCOMPARE(Number(dlg, name), QString("64"));
    }
    QCOMPARE(dlg.findChild<QPushButton*>("m_pBtnReset")->focusPolicy(), Qt::NoFocus);
}

void ColorAdjustDlgTest::setColorValue_data()
{
    QTest::addColumn<Values>("values");
    QTest::addColumn<QList<Values>>("emitted");
    // A QSlider reports no change when it is given the value it already has, so nothing is
    // announced.
    QTest::newRow("unchanged") << Values{64, 64, 64, 64} << QList<Values>{};
    QTest::newRow("brightness only") << Values{80, 64, 64, 64} << QList<Values>{{80, 64, 64, 64}};
    // The sliders are set in turn, and each change announces the state at that moment: after the
    // first, 10 stands beside three values still at 64.
    QTest::newRow("all four, one after another")
        << Values{10, 20, 30, 40}
        << QList<Values>{{10, 64, 64, 64}, {10, 20, 64, 64}, {10, 20, 30, 64}, {10, 20, 30, 40}};
    QTest::newRow("ends of the range")
        << Values{0, 128, 64, 64} << QList<Values>{{0, 64, 64, 64}, {0, 128, 64, 64}};
}

void ColorAdjustDlgTest::setColorValue()
{
    QFETCH(Values, values);
    QFETCH(QList<Values>, emitted);
    ColorAdjustDlg dlg(nullptr);
    dlg.Init();
    QSignalSpy spy(&dlg, &ColorAdjustDlg::Sig_AdjustColor);
    QVERIFY(dlg.SetColorValue(values[0], values[1], values[2], values[3]));
    QCOMPARE(Emitted(spy), emitted);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Number(dlg, kNames[i]), QString::number(values[i]));
}

void ColorAdjustDlgTest::resetAnnouncesTheMiddle_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("emissions");
    // Reset announces once by itself, and a slider that moves adds its own signal. With hue at 64
    // that makes 1, with hue at 100 it makes 2. Both carry the middle, as hue was the only value
    // off it.
    QTest::newRow("already in the middle") << 64 << 1;
    QTest::newRow("hue moved") << 100 << 2;
}

void ColorAdjustDlgTest::resetAnnouncesTheMiddle()
{
    QFETCH(int, hue);
    QFETCH(int, emissions);
    ColorAdjustDlg dlg(nullptr);
    dlg.Init();
    dlg.SetColorValue(64, 64, 64, hue);
    QSignalSpy spy(&dlg, &ColorAdjustDlg::Sig_AdjustColor);
    dlg.findChild<QPushButton*>("m_pBtnReset")->click();
    QCOMPARE(Emitted(spy), QList<Values>(emissions, Values{64, 64, 64, 64}));
    QCOMPARE(Number(dlg, "Hue"), QString("64"));
}

void ColorAdjustDlgTest::draggingEmitsEveryStep()
{
    ColorAdjustDlg dlg(nullptr);
    dlg.Init();
    // Four different values, so a signal with two of them swapped would not match.
    dlg.SetColorValue(50, 64, 70, 90);
    QSignalSpy spy(&dlg, &ColorAdjustDlg::Sig_AdjustColor);
    QSlider* contrast = Slider(dlg, "Contrast");
    // Imitates a mouse drag: with the handle held down, each new position must be announced at
    // once and not on release.
    contrast->setSliderDown(true);
    for (int value = 65; value <= 70; ++value)
        contrast->setSliderPosition(value);
    contrast->setSliderDown(false);
    // Positions 65 to 70 give six signals. Releasing adds none, because the value is already 70.
    QCOMPARE(spy.count(), 6);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(Emitted(spy)[i], (Values{50, 65 + i, 70, 90}));
    QCOMPARE(Number(dlg, "Contrast"), QString("70"));
}

void ColorAdjustDlgTest::texts()
{
    ColorAdjustDlg dlg(nullptr);
    dlg.Init();
    QCOMPARE(dlg.findChild<QPushButton*>("m_pBtnReset")->text(), QString("Restore"));
    QCOMPARE(dlg.findChild<QLabel*>("m_pLabelName_Hue")->text(), QString("Hue"));
}

QTEST_MAIN(ColorAdjustDlgTest)
#include "ColorAdjustDlgTest.moc"
