#include "ResultBoxQueue.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <algorithm>

ResultBoxQueue::ResultBoxQueue(QWidget* window) : QObject(window), m_window(window) {}

void ResultBoxQueue::Show(const QString& title, const QString& text)
{
    const std::pair<QString, QString> message(title, text);
    if ((m_shown != nullptr && m_shownMessage == message) ||
        std::find(m_waiting.begin(), m_waiting.end(), message) != m_waiting.end())
        return;
    m_waiting.push_back(message);
    if (m_shown == nullptr)
        ShowNext();
}

void ResultBoxQueue::ShowNext()
{
    if (m_waiting.empty() || m_shown != nullptr)
        return;
    // A dialog the user is filling keeps the keyboard: a box over it would take the keys typed
    // for the dialog, and the Enter meant for its default button would answer the box. The result
    // waits until the dialog is closed.
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        connect(dialog, &QDialog::finished, this, &ResultBoxQueue::ShowNext, Qt::UniqueConnection);
        return;
    }
    m_shownMessage = m_waiting.front();
    m_waiting.pop_front();
    auto* box = new CustomMessageBox(m_shownMessage.first, m_shownMessage.second, m_window,
                                     CustomMessageBox::MSGBOX_INFORMATION);
    m_shown = box;
    // Modal over every window, so that no dialog opened later covers it; shown without a loop of
    // its own, so that the window goes on working while it waits for the answer.
    box->setWindowModality(Qt::ApplicationModal);
    connect(box, &QDialog::finished, this, [this, box] {
        box->deleteLater();
        m_shown = nullptr;
        ShowNext();
    });
    box->show();
    box->raise();
}
