// Test helper: plays the user in a modal dialog that the code under test opens and runs itself.
// Each poll hands the active modal widget to the step function until it reports that it is done
// (accepted, rejected or left to close itself); steps may wait by returning false.
#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

class ModalDriver {
public:
    // `step` gets the active modal widget (never null) and returns true when finished.
    explicit ModalDriver(std::function<bool(QWidget*)> step) : m_step(std::move(step))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (m_done || modal == nullptr || !modal->isVisible()) {
                return;
            }
            ++m_nCalls;
            m_done = m_step(modal);
        });
        m_timer.start(kPollMs);
    }

    bool Done() const { return m_done; }
    // How often a modal widget was offered to the step: 0 when none was ever opened.
    int Calls() const { return m_nCalls; }

private:
    static constexpr int kPollMs = 20;
    std::function<bool(QWidget*)> m_step;
    QTimer m_timer;
    bool m_done = false;
    int m_nCalls = 0;
};

// A step for ModalDriver that rejects the first modal of type `Dialog`.
template <typename Dialog>
bool RejectModal(QWidget* modal)
{
    auto* dialog = qobject_cast<Dialog*>(modal);
    if (dialog != nullptr) {
        dialog->reject();
    }
    return dialog != nullptr;
}
