// Test helper: answers the modal message boxes that the code under test opens, OK or Cancel, and
// keeps their texts. Lives on the GUI thread while the boxes run their own event loops.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace devicetest {

// The current language's text of `key`.
QString Key(const char* key);

class MessageBoxCatcher : public QObject {
    Q_OBJECT

public:
    // `accept`: press OK; otherwise Cancel.
    explicit MessageBoxCatcher(bool accept = false);

    const QStringList& Texts() const { return m_texts; }
    // True when exactly one box was shown and its text was that of `key`.
    bool ShowedOnly(const char* key) const;
    void Clear() { m_texts.clear(); }

private:
    void Poll();

    QTimer m_timer;
    bool m_bAccept;
    QStringList m_texts;
};

}  // namespace devicetest
