/*
 * Polls the active modal widget on a timer, stores the text of a CustomMessageBox it finds and
 * calls its OK or Cancel handler, so a box that blocks the code under test closes without a user.
 */
#include "MessageBoxCatcher.h"

#include <QApplication>
#include <QLabel>

#include "CustomMessageBox.h"
#include "LanguageTables.h"

namespace devicetest {

namespace {

constexpr int kPollMs = 10;

}  // namespace

QString Key(const char* key)
{
    return GetLanguageText(QString::fromLatin1(key));
}

MessageBoxCatcher::MessageBoxCatcher(bool accept) : m_bAccept(accept)
{
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxCatcher::Poll);
    m_timer.start(kPollMs);
}

bool MessageBoxCatcher::ShowedOnly(const char* key) const
{
    return m_texts.size() == 1 && m_texts.front() == Key(key);
}

void MessageBoxCatcher::Poll()
{
    auto* box = qobject_cast<CustomMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
        return;
    }
    QString text;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        // Labels that are empty or show the FMT_Tip text are skipped; of the rest, the last one
        // found supplies the stored text.
        if (label->text() != GetLanguageText(QStringLiteral("FMT_Tip")) &&
            !label->text().isEmpty()) {
            text = label->text();
        }
    }
    m_texts.append(text);
    if (m_bAccept) {
        box->OnBtnOKClicked();
    } else {
        box->OnBtnCancelClicked();
    }
}

}  // namespace devicetest
