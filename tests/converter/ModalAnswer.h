// Answers the modal boxes a dialog raises while a test drives it: every box that appears is read
// (all its label texts) and closed, so the code under test returns as a user's click would let it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>

class ModalAnswer {
public:
    ModalAnswer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || box == m_ignored)
                return;
            QString text;
            for (const QLabel* label : box->findChildren<QLabel*>())
                text += label->text() + '\n';
            m_seen << text;
            box->reject();
        });
        m_timer.start(10);
    }

    // A dialog the test runs itself, which the watcher leaves open.
    void Ignore(QDialog* dialog) { m_ignored = dialog; }
    // The label texts of every box seen, one entry per box.
    const QStringList& Seen() const { return m_seen; }
    void Clear() { m_seen.clear(); }
    // True when exactly one box was seen and it showed `text`.
    bool SawOnly(const QString& text) const
    {
        return m_seen.size() == 1 && m_seen.front().contains(text);
    }

private:
    QTimer m_timer;
    QDialog* m_ignored = nullptr;
    QStringList m_seen;
};
