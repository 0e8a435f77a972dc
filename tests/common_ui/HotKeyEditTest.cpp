// CHotKeyEdit: the texts and codes that key sequences record, refusals, Backspace and the veto of
// a new shortcut by the owner.
#include <QLineEdit>
#include <QtTest>

#include "CHotKeyEdit.h"

namespace {

// One key event: press or release, Qt key, modifiers held, native scan code.
struct KeyStep {
    bool press;
    int key;
    // For a modifier key this is the state after the event: the press of Ctrl carries kCtrl, its
    // release carries kNone.
    Qt::KeyboardModifiers modifiers;
    // 0 in the steps whose result does not hang on the physical key.
    quint32 scanCode;
};

// Delivers the step to the inner line edit, where typed keys would arrive, not to the CHotKeyEdit
// around it. sendEvent returns after the event is handled, so results can be checked at once, and
// the widget needs neither focus nor to be shown.
void Send(CHotKeyEdit& edit, const KeyStep& step)
{
    QLineEdit* field = edit.findChild<QLineEdit*>();
    // The two zeros are the native virtual key and the native modifiers.
    QKeyEvent event(step.press ? QEvent::KeyPress : QEvent::KeyRelease, step.key, step.modifiers,
                    step.scanCode, 0, 0);
    QApplication::sendEvent(field, &event);
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr quint32 kScanOfDigitOne = 10;  // evdev KEY_1 (2) + 8, as X11 reports it

}  // namespace

// Lets addColumn and QFETCH carry the lists of steps. The macro has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(QList<KeyStep>)

class HotKeyEditTest : public QObject {
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void backspaceClearsWithoutTouchingTheField();
    void ownerVetoKeepsThePreviousShortcut();
    void setKeyShowsNativeText();
    void shiftCharOfTheDigitRow();
};

void HotKeyEditTest::sequences_data()
{
    QTest::addColumn<QList<KeyStep>>("steps");
    QTest::addColumn<QString>("text");  // committed text and shown text
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("signalCount");
    // sequences() starts each row from the shortcut P, so a refused sequence is one that ends with
    // "P", this code and no signal.
    const int previous = Qt::Key_P;
    QTest::newRow("Q alone") << QList<KeyStep>{{true, Qt::Key_Q, kNone, 0},
                                               {false, Qt::Key_Q, kNone, 0}}
                             << "Q" << 0x51 << 1;
    // Six events give one signal: releasing Shift and Ctrl after F5 records nothing more. The code
    // is 0x04000000 for Ctrl, 0x02000000 for Shift and 0x01000034 for F5, together 0x07000034.
    QTest::newRow("Ctrl Shift F5, released in reverse")
        << QList<KeyStep>{{true, Qt::Key_Control, kCtrl, 0}, {true, Qt::Key_Shift, kCtrlShift, 0},
                          {true, Qt::Key_F5, kCtrlShift, 0}, {false, Qt::Key_F5, kCtrlShift, 0},
                          {false, Qt::Key_Shift, kCtrl, 0},  {false, Qt::Key_Control, kNone, 0}}
        << "Ctrl+Shift+F5" << (Qt::CTRL | Qt::SHIFT | Qt::Key_F5).toCombined() << 1;
    // A bare digit is no shortcut, but the next row shows that the same digit with Ctrl is:
    // 0x04000000 with 0x35 gives 0x04000035.
    QTest::newRow("digit alone is refused")
        << QList<KeyStep>{{true, Qt::Key_5, kNone, 0}, {false, Qt::Key_5, kNone, 0}} << "P"
        << previous << 0;
    QTest::newRow("Ctrl 5") << QList<KeyStep>{{true, Qt::Key_Control, kCtrl, 0},
                                              {true, Qt::Key_5, kCtrl, 0},
                                              {false, Qt::Key_5, kCtrl, 0}}
                            << "Ctrl+5" << (Qt::CTRL | Qt::Key_5).toCombined() << 1;
    // With Shift held, the key arrives as an exclamation mark. The text still names the digit,
    // found from the scan code: 10 less the X11 offset of 8 is 2, which GetShiftChar maps to '1'.
    // The code keeps the key as it arrived, 0x02000000 with 0x21.
    QTest::newRow("Shift 1 by scan code")
        << QList<KeyStep>{{true, Qt::Key_Shift, kShift, 0},
                          {true, Qt::Key_Exclam, kShift, kScanOfDigitOne},
                          {false, Qt::Key_Exclam, kShift, kScanOfDigitOne}}
        << "Shift+1" << (Qt::SHIFT | Qt::Key_Exclam).toCombined() << 1;
    // The presses alone would make Ctrl+F5. As nothing is recorded here, the shortcut must not be
    // taken at the press but depends on the modifiers still being held when F5 goes up.
    QTest::newRow("modifier released first drops it")
        << QList<KeyStep>{{true, Qt::Key_Control, kCtrl, 0},
                          {true, Qt::Key_F5, kCtrl, 0},
                          {false, Qt::Key_Control, kNone, 0},
                          {false, Qt::Key_F5, kNone, 0}}
        << "P" << previous << 0;
    QTest::newRow("unsupported key")
        << QList<KeyStep>{{true, Qt::Key_Comma, kNone, 0}, {false, Qt::Key_Comma, kNone, 0}} << "P"
        << previous << 0;
    // The expected text is the widget's own name for the key; QKeySequence would write "PgDown".
    QTest::newRow("named key") << QList<KeyStep>{{true, Qt::Key_PageDown, kNone, 0},
                                                 {false, Qt::Key_PageDown, kNone, 0}}
                               << "PageDown" << int(Qt::Key_PageDown) << 1;
}

void HotKeyEditTest::sequences()
{
    QFETCH(QList<KeyStep>, steps);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(int, signalCount);
    CHotKeyEdit edit;
    // Set before the spy exists, so that signalCount covers the steps alone.
    edit.SetKey(Qt::Key_P);
    QSignalSpy spy(&edit, &CHotKeyEdit::Sig_NewHotKey);
    for (const KeyStep& step : steps)
        Send(edit, step);
    QCOMPARE(spy.size(), signalCount);
    QCOMPARE(edit.GetKeyText(), text);
    QCOMPARE(edit.GetShownText(), text);
    QCOMPARE(edit.GetKey(), key);
    // A refused digit leaves its code as the current one; every other sequence ends equal.
    if (QByteArray(QTest::currentDataTag()) != "digit alone is refused")
        QCOMPARE(edit.GetCurKey(), key);
}

void HotKeyEditTest::backspaceClearsWithoutTouchingTheField()
{
    CHotKeyEdit edit;
    edit.SetKey(Qt::Key_P);
    QSignalSpy spy(&edit, &CHotKeyEdit::Sig_NewHotKey);
    Send(edit, {true, Qt::Key_Backspace, kNone, 0});
    Send(edit, {false, Qt::Key_Backspace, kNone, 0});
    QCOMPARE(edit.GetKey(), 0);
    QCOMPARE(edit.GetCurKey(), 0);
    QCOMPARE(edit.GetKeyText(), QString());
    // Only the stored codes and the committed text are cleared. The field still shows P, so here
    // GetShownText() and GetKeyText() differ on purpose, and the owner hears no signal.
    QCOMPARE(edit.GetShownText(), QString("P"));
    QCOMPARE(spy.size(), 0);
}

void HotKeyEditTest::ownerVetoKeepsThePreviousShortcut()
{
    CHotKeyEdit edit;
    edit.SetKey(Qt::Key_P);
    int offered = 0;
    // Sender and receiver live in one thread, so the lambda runs inside Send, and offered is set
    // by the time the release of Q returns.
    connect(&edit, &CHotKeyEdit::Sig_NewHotKey, this, [&](CHotKeyEdit* sender, int newKey, int) {
        offered = newKey;
        // The owner refuses by calling SetSaveKey() on the sender and returning true; P must then
        // be both the stored and the shown shortcut.
        sender->SetSaveKey();
        return true;
    });
    Send(edit, {true, Qt::Key_Q, kNone, 0});
    Send(edit, {false, Qt::Key_Q, kNone, 0});
    QCOMPARE(offered, int(Qt::Key_Q));
    QCOMPARE(edit.GetKey(), int(Qt::Key_P));
    QCOMPARE(edit.GetShownText(), QString("P"));
}

void HotKeyEditTest::setKeyShowsNativeText()
{
    CHotKeyEdit edit;
    QVERIFY(edit.SetKey((Qt::CTRL | Qt::Key_O).toCombined()));
    // SetKey shows the platform's own spelling, so the expected text is worked out by QKeySequence
    // instead of being written as "Ctrl+O", which would not hold on macOS.
    QCOMPARE(edit.GetShownText(),
             QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText));
    // The test sets neither size nor name, so both come from the widget itself.
    QCOMPARE(edit.size(), QSize(120, 20));
    QCOMPARE(edit.objectName(), QString("QLineEditEx"));
}

void HotKeyEditTest::shiftCharOfTheDigitRow()
{
    char ch = 0;
    // Scan codes 2 to 11 are the digit row in keyboard order, 1 to 9 and then 0. So 10 gives '9',
    // and 11 gives '0' instead of the character after '9'.
    QVERIFY(CHotKeyEdit::GetShiftChar(2, ch));
    QCOMPARE(ch, '1');
    QVERIFY(CHotKeyEdit::GetShiftChar(10, ch));
    QCOMPARE(ch, '9');
    QVERIFY(CHotKeyEdit::GetShiftChar(11, ch));
    QCOMPARE(ch, '0');
    // 1 and 12 lie just outside the row on either side and must be refused.
    QVERIFY(!CHotKeyEdit::GetShiftChar(1, ch));
    QVERIFY(!CHotKeyEdit::GetShiftChar(12, ch));
}

QTEST_MAIN(HotKeyEditTest)
#include "HotKeyEditTest.moc"
