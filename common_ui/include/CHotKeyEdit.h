// A field that records a keyboard shortcut as the user presses it and reports each new shortcut
// (Sig_NewHotKey) before taking it over, so the owner can refuse it with SetSaveKey. Key codes are
// Qt key codes plus Qt's modifier bits (the int form of QKeySequence); 0 is no shortcut. GUI
// thread.
#pragma once

#include <QWidget>

class QKeyEvent;
class QLineEditEx;

class CHotKeyEdit : public QWidget {
    Q_OBJECT

public:
    explicit CHotKeyEdit(QWidget* parent = nullptr);

    // Loads a saved shortcut: the committed and the current code, shown in native text.
    bool SetKey(int key);
    int GetKey() const { return m_nKey; }
    int GetCurKey() const { return m_nCurKey; }
    // Drops the shortcut being composed and shows the committed one again.
    bool SetSaveKey();
    QString GetKeyText() const { return m_strKey; }
    QString GetShownText() const;

    // The digit of a key in the digit row from its scan code (2..11 give '1'..'9', '0').
    static bool GetShiftChar(int scanCode, char& ch);

signals:
    void signalNewShortcut(QString shortcut);
    bool Sig_NewHotKey(CHotKeyEdit* edit, int newKey, int oldKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Hides a refusal's tool tip after a while.
    void timerEvent(QTimerEvent* event) override;

private:
    void OnKeyPress(const QKeyEvent* event);
    void OnKeyRelease(const QKeyEvent* event);
    void Refuse(const char* key, const char* english);
    static bool KeyName(const QKeyEvent* event, QString& name, bool withModifier, bool* refused);

    QString m_strKey;
    QString m_strCurKey;
    QString m_strShowKey;
    QLineEditEx* m_pLineEdit = nullptr;
    int m_nKey = 0;
    int m_nCurKey = 0;
    int m_nTipTimer = 0;
};
