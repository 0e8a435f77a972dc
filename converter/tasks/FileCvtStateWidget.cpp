/*
 * Shows one task's state in a centred strip that holds either an icon with a text or a percentage
 * bar. Init builds the children and has to run first; until then the setters return without
 * effect. SetState and SetProgress switch between the two views and record the code that GetState
 * returns, while icons, texts and colours come from LookOfFileTaskState.
 */
#include "FileCvtStateWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include "FileTaskLook.h"
#include "LanguageTables.h"
#include "PercentBar.h"

FileCvtStateWidget::FileCvtStateWidget() : QWidget(nullptr) {}

bool FileCvtStateWidget::Init()
{
    m_pStateIcon = new (std::nothrow) QLabel(this);
    m_pStateText = new (std::nothrow) QLabel(this);
    m_pProgressBar = new (std::nothrow) PercentBar(this);
    m_pStateLayout = new (std::nothrow) QHBoxLayout(this);
    if (m_pStateIcon == nullptr || m_pStateText == nullptr || m_pProgressBar == nullptr ||
        m_pStateLayout == nullptr) {
        return false;
    }
    m_pProgressBar->setObjectName("ProgressBar");
    m_pProgressBar->setAlignment(Qt::AlignCenter);
    m_pProgressBar->setValue(0);
    // A light groove of its own, so the percentage reads the same on a selected (dark) row.
    m_pProgressBar->setStyleSheet(QString("#ProgressBar{border:0px solid white;"
                                          "background-color:rgb(237,237,237);}"
                                          "#ProgressBar::chunk{border-image:url(%1);}")
                                      .arg(ConverterSkinImage("list_progress_bar_act.png")));
    m_pProgressBar->hide();
    m_pStateLayout->addStretch();
    m_pStateLayout->addWidget(m_pStateIcon);
    m_pStateLayout->addWidget(m_pStateText);
    m_pStateLayout->addWidget(m_pProgressBar);
    m_pStateLayout->addStretch();
    m_pStateLayout->setContentsMargins(5, 5, 5, 5);
    return true;
}

void FileCvtStateWidget::SetState(int32_t state)
{
    const FileTaskLook* look = LookOfFileTaskState(state);
    if (look == nullptr || m_pStateIcon == nullptr) {
        return;
    }
    m_pStateIcon->show();
    m_pStateText->show();
    m_pProgressBar->hide();
    // Code 6 has a look without icon or text, so the labels reappear with what they showed before.
    if (look->icon != nullptr) {
        m_pStateIcon->setPixmap(QPixmap(ConverterSkinImage(look->icon)));
    }
    ShowStateText(state);
    m_nState = state;
}

void FileCvtStateWidget::ShowStateText(int32_t state)
{
    const FileTaskLook* look = LookOfFileTaskState(state);
    if (look == nullptr || look->textKey == nullptr || m_pStateText == nullptr) {
        return;
    }
    m_pStateText->setText(GetLanguageText(look->textKey));
    // The style sheet selects by object name, so name and sheet change together; code 3 gives
    // #FINISHED_STATE{color:#4EA508;}.
    m_pStateText->setObjectName(look->selector);
    m_pStateText->setStyleSheet(QString("#%1{color:%2;}").arg(look->selector, look->textColor));
}

void FileCvtStateWidget::SetProgress(int32_t value)
{
    if (m_pProgressBar == nullptr) {
        return;
    }
    m_pStateIcon->hide();
    m_pStateText->hide();
    m_pProgressBar->setValue(value);
    m_pProgressBar->show();
    // Kept so that a converting cell can be rebuilt elsewhere from GetProgress.
    m_nProgressValue = value;
    m_nState = 6;
}

QString FileCvtStateWidget::GetStateText() const
{
    // While the bar shows, this still returns the hidden label's last text.
    return m_pStateText != nullptr ? m_pStateText->text() : QString();
}
