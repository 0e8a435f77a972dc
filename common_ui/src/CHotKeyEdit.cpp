/*
 * Records a keyboard shortcut pressed by the user in a read-only line edit. The event filter takes
 * the edit's key events: a press builds a pending text and key code, and a release either makes
 * them the committed pair or falls back to the old one. The names with Cur and Show hold the
 * pending state, m_strKey and m_nKey the committed one. Comparing the shown text with the
 * committed text decides whether a release reports anything, so these fields must be kept in step.
 */
#include "CHotKeyEdit.h"

#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRegularExpressionValidator>
#include <QToolTip>

#include "CLanguageParser.h"
#include "QLineEditEx.h"

namespace {

constexpr int kTipMilliseconds = 3000;

// Meta is not counted here, so pressing it goes through KeyName and is refused as unsupported.
bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt;
}

// X11 and Wayland report the evdev code plus 8 as the native scan code.
constexpr int kXkbScanCodeOffset = 8;

// The digit under a shifted symbol of a US digit row: the scan-code-less platforms (offscreen).
bool DigitOfShiftedSymbol(int key, char& ch)
{
    // The index of a symbol is its digit: '@' stands at index 2 and gives '2'. The comparison
    // works because Qt's key codes for these symbols equal their ASCII codes.
    static const char symbols[] = ")!@#$%^&*(";
    for (int digit = 0; digit < 10; ++digit) {
        if (key == symbols[digit]) {
            ch = static_cast<char>('0' + digit);
            return true;
        }
    }
    return false;
}

// Backspace has no entry because OnKeyPress handles it before it asks for a name.
const struct {
    int key;
    const char* name;
} kNamedKeys[] = {
    {Qt::Key_Space, "Space"},   {Qt::Key_Escape, "Esc"},
    {Qt::Key_Home, "Home"},     {Qt::Key_End, "End"},
    {Qt::Key_Insert, "Ins"},    {Qt::Key_Delete, "Del"},
    {Qt::Key_PageUp, "PageUp"}, {Qt::Key_PageDown, "PageDown"},
    {Qt::Key_Left, "Left"},     {Qt::Key_Right, "Right"},
    {Qt::Key_Up, "Up"},         {Qt::Key_Down, "Down"},
};

}  // namespace

CHotKeyEdit::CHotKeyEdit(QWidget* parent) : QWidget(parent)
{
    resize(120, 20);
    m_pLineEdit = new QLineEditEx(this);
    m_pLineEdit->setGeometry(0, 0, 120, 20);
    // Read-only, so the text changes only through setText in this class; the event filter still
    // sees the keys.
    m_pLineEdit->setReadOnly(true);
    m_pLineEdit->setContextMenuPolicy(Qt::NoContextMenu);
    m_pLineEdit->installEventFilter(this);
    m_pLineEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression("^[0-9a-zA-Z,.?:;!-s][0-9a-zA-Z,.?:;!-s_]{1,64}[0-9a-zA-Z,.?:;!-s]$"),
        m_pLineEdit));
    // The style sheet below selects by this object name, so the two must change together.
    setObjectName("QLineEditEx");
    setStyleSheet("#QLineEditEx{ background-color: rgb(0, 28, 39);}");
}

// Sets committed and pending state alike and emits no signal. The key code includes its modifier
// bits; 0 gives an empty text.
bool CHotKeyEdit::SetKey(int key)
{
    m_nKey = key;
    m_nCurKey = key;
    m_strKey = QKeySequence(key).toString(QKeySequence::NativeText);
    m_strCurKey = m_strKey;
    m_strShowKey = m_strKey;
    m_pLineEdit->setText(m_strKey);
    return true;
}

// Drops the pending shortcut and shows the committed one again.
bool CHotKeyEdit::SetSaveKey()
{
    m_nCurKey = m_nKey;
    m_strShowKey = m_strKey;
    m_strCurKey = m_strKey;
    m_pLineEdit->setText(m_strKey);
    return true;
}

QString CHotKeyEdit::GetShownText() const
{
    return m_pLineEdit->text();
}

// Takes evdev codes, where 2 to 10 are the digits 1 to 9 and 11 is 0: code 4 gives '1' + 4 - 2 =
// '3'. Other codes leave ch untouched.
bool CHotKeyEdit::GetShiftChar(int scanCode, char& ch)
{
    if (scanCode >= 2 && scanCode <= 10) {
        ch = static_cast<char>('1' + scanCode - 2);
        return true;
    }
    if (scanCode == 11) {
        ch = '0';
        return true;
    }
    return false;
}

bool CHotKeyEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pLineEdit)
        return QWidget::eventFilter(watched, event);
    // Returning true keeps the line edit from handling the key itself.
    if (event->type() == QEvent::KeyPress) {
        OnKeyPress(static_cast<QKeyEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::KeyRelease) {
        OnKeyRelease(static_cast<QKeyEvent*>(event));
        return true;
    }
    return false;
}

// The name of the pressed key; false with `refused` set when the key cannot be a shortcut.
bool CHotKeyEdit::KeyName(const QKeyEvent* event, QString& name, bool withModifier, bool* refused)
{
    const int key = event->key();
    for (const auto& named : kNamedKeys) {
        if (key == named.key) {
            name = named.name;
            return true;
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        name = QChar(key);
        return true;
    }
    // A digit needs a modifier: "Ctrl+5" passes, a lone 5 sets refused, which selects its own
    // message.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        *refused = !withModifier;
        name = QChar(key);
        return withModifier;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        name = "F" + QString::number(key - Qt::Key_F1 + 1);
        return true;
    }
    char ch = 0;
    // With Shift held, the key code is the symbol, so the digit comes from the key's position. On
    // a US layout Shift+2 reports '@' with native code 11; 11 - 8 = 3 gives '2'.
    const int scanCode = static_cast<int>(event->nativeScanCode()) - kXkbScanCodeOffset;
    if (GetShiftChar(scanCode, ch) || DigitOfShiftedSymbol(key, ch)) {
        name = QChar(ch);
        return true;
    }
    return false;
}

void CHotKeyEdit::OnKeyPress(const QKeyEvent* event)
{
    qDebug() << "CHotKeyEdit key press" << Qt::hex << event->key() << ";" << event->modifiers()
             << ";" << event->text();
    m_nCurKey = 0;
    m_strCurKey.clear();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The array order fixes the text order, whatever order the keys went down in. Each modifier is
    // a separate bit, so adding works like OR: Ctrl+Shift+A gives 0x04000000 + 0x02000000 + 0x41 =
    // 0x06000041.
    const struct {
        Qt::KeyboardModifier modifier;
        const char* text;
    } order[] = {
        {Qt::ControlModifier, "Ctrl+"}, {Qt::AltModifier, "Alt+"}, {Qt::ShiftModifier, "Shift+"}};
    for (const auto& m : order) {
        if (modifiers & m.modifier) {
            m_strCurKey += m.text;
            m_nCurKey += static_cast<int>(m.modifier);
        }
    }
    const int key = event->key();
    m_nCurKey += key;
    if (key == Qt::Key_Backspace) {
        m_strCurKey.clear();
        m_strKey.clear();
        m_nCurKey = 0;
        m_nKey = 0;
    } else if (!IsModifierKey(key)) {
        QString name;
        bool refusedNumber = false;
        if (KeyName(event, name, !m_strCurKey.isEmpty(), &refusedNumber)) {
            m_strCurKey += name;
        } else if (refusedNumber) {
            Refuse("IDS_HotKeyEdit_Number", "Can't define a single number");
            m_strCurKey = m_strKey;
        } else {
            Refuse("IDS_HotKeyEdit_UnSupport", "Does not support hotkey");
            m_strCurKey = m_strKey;
            m_nCurKey = m_nKey;
        }
    }
    // After a refusal this equals the committed text, so the release returns early and reports
    // nothing.
    m_strShowKey = m_strCurKey;
}

void CHotKeyEdit::OnKeyRelease(const QKeyEvent* event)
{
    // Letting go of a modifier before the main key cancels the pending shortcut; the main key's
    // release then finds nothing new.
    if (IsModifierKey(event->key())) {
        m_pLineEdit->setText(m_strKey);
        m_nCurKey = m_nKey;
        m_strShowKey = m_strKey;
        m_strCurKey = m_strKey;
        return;
    }
    if (m_strShowKey == m_strKey)
        return;
    // A directly connected slot may call SetSaveKey here, which puts the old text back first.
    emit Sig_NewHotKey(this, m_nCurKey, m_nKey);
    // A trailing "+" means modifiers without a key name, as when Shift goes down while A is still
    // held. KeyName gives no name ending in "+".
    if (m_strShowKey.endsWith('+')) {
        m_strShowKey = m_strKey;
        m_strCurKey = m_strKey;
        m_nCurKey = m_nKey;
    } else {
        // If a slot has called SetSaveKey, the pending values are the old ones again and these
        // copies change nothing.
        m_strKey = m_strShowKey;
        m_nKey = m_nCurKey;
        m_strCurKey = m_strKey;
    }
    m_pLineEdit->setText(m_strShowKey);
    qDebug() << "CHotKeyEdit key release" << m_strKey << m_strCurKey << m_strShowKey;
}

void CHotKeyEdit::Refuse(const char* key, const char* english)
{
    QString text;
    CLanguageParser::FindString(key, text, english);
    QToolTip::showText(m_pLineEdit->mapToGlobal(QPoint(0, 0)), text, m_pLineEdit);
    // Without this, a second refusal would leave the first timer repeating, since timerEvent knows
    // only the latest id.
    if (m_nTipTimer != 0)
        killTimer(m_nTipTimer);
    m_nTipTimer = startTimer(kTipMilliseconds);
}

void CHotKeyEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_nTipTimer)
        return QWidget::timerEvent(event);
    // Timers from startTimer repeat, so it is stopped after its first shot; id 0 means that no tip
    // is pending.
    killTimer(m_nTipTimer);
    m_nTipTimer = 0;
    QToolTip::hideText();
}
