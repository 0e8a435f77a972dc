/*
 * Draws a task's state in one of two forms that share a single row of labels: an icon with a
 * coloured text, or a clock. SetupUI creates the labels, and SetState and SetConvertTime then show
 * one form and hide the other. Icon, text and colour come from one table keyed by state. Until the
 * labels exist, both of these calls return without recording the state.
 */
#include "StreamCvtStateWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include "ConvertTaskRecords.h"
#include "LanguageTables.h"

namespace {

struct StateLook {
    int state;
    const char* icon;
    const char* textKey;
    const char* objectName;
    const char* styleSheet;
};

// Each style sheet selects its label by object name, so the two strings of an entry must change
// together: with a selector that names another object the colour is not applied.
// STREAM_TASK_CONVERTING has no entry, because the clock stands for it.
const StateLook kLooks[] = {
    {STREAM_TASK_NOT_STARTED, ":/Quintar/Resources/bendi/list_notrun.png", "FMT_NoStart",
     "NONSTART_STATE", "#NONSTART_STATE{color:#4F3F3F;}"},
    {STREAM_TASK_CONVERT_ERROR, ":/Quintar/Resources/bendi/list_error.png", "FMT_ConvertError",
     "F_CONERROR_STATE", "#F_CONERROR_STATE{color:#D63030;}"},
    {STREAM_TASK_OFFLINE, ":/Quintar/Resources/realstream/list_off.png", "FMT_OffLine",
     "F_OFFLINE_STATE", "#F_OFFLINE_STATE{color:#D63030;}"},
};

// Null for a state without an entry; the callers then leave their label as it was.
const StateLook* LookOf(int state)
{
    for (const StateLook& look : kLooks) {
        if (look.state == state) {
            return &look;
        }
    }
    return nullptr;
}

constexpr int kTimeWidth = 140;
constexpr int kTimeHeight = 17;
constexpr int kMargin = 5;

}  // namespace

StreamCvtStateWidget::StreamCvtStateWidget() : QWidget(nullptr) {}

StreamCvtStateWidget::~StreamCvtStateWidget() = default;

bool StreamCvtStateWidget::Init()
{
    return SetupUI();
}

bool StreamCvtStateWidget::SetupUI()
{
    m_pIconLabel = new QLabel(this);
    m_pTextLabel = new QLabel(this);
    m_pTimeLabel = new QLabel(this);
    m_pTimeLabel->setObjectName(QStringLiteral("ProgressBar"));
    m_pTimeLabel->setFixedSize(kTimeWidth, kTimeHeight);
    m_pTimeLabel->setStyleSheet(
        QStringLiteral("#ProgressBar{background-image:url(:/Quintar/Resources/realstream/"
                       "list_progress_bar_act.png);color:white;}"));
    m_pTimeLabel->setText(QStringLiteral("00:00:00"));
    m_pTimeLabel->setAlignment(Qt::AlignCenter);
    m_pLayout = new QHBoxLayout;
    m_pLayout->addStretch();
    m_pLayout->addWidget(m_pIconLabel);
    m_pLayout->addWidget(m_pTextLabel);
    m_pLayout->addWidget(m_pTimeLabel);
    m_pLayout->addStretch();
    m_pLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    setLayout(m_pLayout);
    return true;
}

void StreamCvtStateWidget::SetState(int state)
{
    if (m_pIconLabel == nullptr || m_pTextLabel == nullptr || m_pTimeLabel == nullptr) {
        return;
    }
    m_pIconLabel->show();
    m_pTextLabel->show();
    m_pTimeLabel->hide();
    SetStateIcon(state);
    SetStateText(state);
    m_nState = state;
}

// Expects the time already split into its parts. Two digits are a minimum width, so 7 seconds give
// 00:00:07 and 100 hours give 100:00:00.
void StreamCvtStateWidget::SetConvertTime(int hours, int minutes, int seconds)
{
    if (m_pIconLabel == nullptr || m_pTextLabel == nullptr || m_pTimeLabel == nullptr) {
        return;
    }
    m_pIconLabel->hide();
    m_pTextLabel->hide();
    m_pTimeLabel->show();
    m_pTimeLabel->setText(QString::asprintf("%02d:%02d:%02d", hours, minutes, seconds));
    m_nState = STREAM_TASK_CONVERTING;
}

void StreamCvtStateWidget::SetStateIcon(int state)
{
    const StateLook* look = LookOf(state);
    if (look != nullptr && m_pIconLabel != nullptr) {
        m_pIconLabel->setPixmap(QPixmap(QString::fromLatin1(look->icon)));
    }
}

void StreamCvtStateWidget::SetStateText(int state)
{
    const StateLook* look = LookOf(state);
    if (look != nullptr && m_pTextLabel != nullptr) {
        // The name goes in before the sheet, whose selector matches on it.
        m_pTextLabel->setObjectName(QString::fromLatin1(look->objectName));
        m_pTextLabel->setStyleSheet(QString::fromLatin1(look->styleSheet));
        m_pTextLabel->setText(GetLanguageText(QString::fromLatin1(look->textKey)));
    }
}
