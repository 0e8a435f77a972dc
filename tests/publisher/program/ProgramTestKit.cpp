/*
 * Drives dialogs and message boxes from timers, so a test can call code that blocks in a modal
 * event loop and still have its input supplied. EnsureApp comes first, since widgets and timers
 * depend on the application. The timers fire only while events are processed; a test can call Poll
 * directly instead.
 */
#include "ProgramTestKit.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "CStreamFileDlg.h"
#include "CustomMessageBox.h"
#include "ProgramFolder.h"
#include "TestEnv.h"

namespace programtest {

void EnsureApp()
{
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "sendaro_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() != nullptr)
        return;
    // Must precede the constructor, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    pendula::SetProgramFolder(QString::fromStdString(testenv::BinDir()));
}

std::unique_ptr<QTimer> PublishStreamWhenShown(CStreamFileDlg* dialog, const std::string& source)
{
    auto presser = std::make_unique<QTimer>();
    QObject::connect(presser.get(), &QTimer::timeout, dialog, [dialog, source] {
        if (!dialog->isVisible())
            return;
        dialog->findChild<QLineEdit*>("m_pLiEdSrcUrl")->setText(QString::fromStdString(source));
        QTest::mousePress(dialog->PublishButton(), Qt::LeftButton);
    });
    presser->start(100);
    return presser;
}

BoxAnswerer::BoxAnswerer(bool accept) : m_accept(accept)
{
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::Poll);
    m_timer.start(10);
}

bool BoxAnswerer::SawOnly(const QString& text) const
{
    // A fragment of the text is enough, but a second box fails the check even with the same text.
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
            // Started before the answer, so work run inside the click handler counts too.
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
