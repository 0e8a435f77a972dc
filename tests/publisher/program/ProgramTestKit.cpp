#include "ProgramTestKit.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>

#include "CustomMessageBox.h"
#include "ProgramFolder.h"
#include "TestEnv.h"

namespace programtest {

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "sendaro_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    pendula::SetProgramFolder(QString::fromStdString(testenv::BinDir()));
}

BoxAnswerer::BoxAnswerer(bool accept) : m_accept(accept)
{
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::Poll);
    m_timer.start(10);
}

bool BoxAnswerer::SawOnly(const QString& text) const
{
    return m_seen.size() == 1 && m_seen.front().contains(text);
}

void BoxAnswerer::Poll()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto* box = qobject_cast<CustomMessageBox*>(window)) {
            QString text;
            for (const QLabel* label : box->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    text += label->text() + '\n';
            m_seen << text;
            m_lastAnswer.start();
            if (m_accept)
                box->OnBtnOKClicked();
            else
                box->OnBtnCancelClicked();
        } else if (auto* dialog = qobject_cast<QDialog*>(window);
                   dialog != nullptr && dialog == QApplication::activeModalWidget()) {
            ++m_rejectedDialogs;
            dialog->done(0);
        }
    }
}

}  // namespace programtest
