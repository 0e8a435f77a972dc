// Drives the modal dialogs that the code under test opens: each one that becomes the active modal
// window is recorded by class name and handed to the test's answer, which must close it (the
// default answer rejects it), so the code under test returns as a user's click would let it.
#pragma once

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>

class ModalDriver {
public:
    using Answer = std::function<void(QDialog*)>;

    explicit ModalDriver(Answer answer = [](QDialog* dlg) { dlg->reject(); })
        : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dlg == nullptr || dlg == m_last)
                return;
            m_last = dlg;
            // The next showing, of the same dialog too, is answered again.
            QObject::connect(
                dlg, &QDialog::finished, &m_timer, [this] { m_last = nullptr; },
                Qt::SingleShotConnection);
            m_seen << dlg->metaObject()->className();
            m_answer(dlg);
        });
        m_timer.start(10);
    }

    // The class names of the dialogs seen, in order.
    const QStringList& Seen() const { return m_seen; }
    void Clear()
    {
        m_seen.clear();
        m_last = nullptr;
    }

private:
    Answer m_answer;
    QTimer m_timer;
    QDialog* m_last = nullptr;
    QStringList m_seen;
};
