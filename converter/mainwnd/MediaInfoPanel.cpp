/*
 * Builds the information panel's widgets and fills them from a task summary. The constructor lays
 * out two format buttons joined by an arrow, a second arrow image, the file name and duration, and
 * seven caption and value rows. Clicks on the format buttons are only passed on as signals: the
 * view changes when the owner calls SetView, and the widgets follow at the next ShowTask. ShowTask
 * starts from Clear, so nothing of the previous task remains when the new one has fewer texts or
 * is null.
 */
#include "MediaInfoPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ConvertUtils.h"
#include "ElidedLabel.h"
#include "LanguageTables.h"
#include "QuintarStyle.h"
#include "TaskSummary.h"
#include "WidgetMakers.h"

namespace {

// The position here is the row number: the same index picks the caption label, the value label and
// the text in the summary's value lists. Moving one key without the others would put a caption
// beside a foreign value.
const char* const kCaptionKeys[7] = {"FMT_VideoType", "FMT_CodeRate",  "FMT_Resolution",
                                     "FMT_FrameRate", "FMT_AudioType", "FMT_SampleRate",
                                     "FMT_BitRate"};

}  // namespace

MediaInfoPanel::MediaInfoPanel(QWidget* body, QVBoxLayout* column, QObject* parent)
    : QObject(parent)
{
    auto* viewRow = new QHBoxLayout();
    viewRow->setContentsMargins(44, 15, 44, 15);
    viewRow->setSpacing(0);
    m_pBtnResourceView = new QPushButton(body);
    m_pBtnResourceView->setObjectName(QStringLiteral("ResourceView"));
    m_pBtnResourceView->setFixedSize(41, 41);
    m_pLabelMiddleArrow = widget_makers::Label(body, "MiddleArrow");
    m_pLabelMiddleArrow->setFixedSize(60, 6);
    m_pBtnTargetView = new QPushButton(body);
    m_pBtnTargetView->setObjectName(QStringLiteral("TargetView"));
    m_pBtnTargetView->setFixedSize(41, 41);
    viewRow->addWidget(m_pBtnResourceView);
    viewRow->addWidget(m_pLabelMiddleArrow);
    viewRow->addWidget(m_pBtnTargetView);
    m_pLabelPointArrow = widget_makers::Label(body, "PointArrow");
    m_pLabelPointArrow->setFixedSize(238, 9);

    auto* info = new QVBoxLayout();
    info->setContentsMargins(20, 14, 19, 0);
    // The name is what tells files apart: it is shown whole when it fits, else shortened in the
    // middle so its start and its extension stay.
    m_pLabelFilePath = new ElidedLabel(Qt::ElideMiddle, body);
    m_pLabelFilePath->setObjectName(QStringLiteral("LabelFilePath"));
    m_pLabelFilePath->setAlignment(Qt::AlignCenter);
    m_pLabelDuration = widget_makers::Label(body, "LabelDuration");
    m_pLabelDuration->setAlignment(Qt::AlignCenter);
    info->addWidget(m_pLabelFilePath);
    info->addWidget(m_pLabelDuration);
    info->addSpacing(4);
    for (int i = 0; i < 7; ++i) {
        auto* row = new QHBoxLayout();
        // Captions and values start without text; ShowTask fills both, and Clear blanks both, so
        // an empty panel shows no bare captions.
        m_pInfoCaptions[i] = widget_makers::Label(body, nullptr);
        m_pInfoCaptions[i]->setFixedWidth(100);
        m_pInfoCaptions[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_pInfoValues[i] = widget_makers::Label(body, nullptr);
        m_pInfoValues[i]->setFixedWidth(100);
        row->addStretch();
        row->addWidget(m_pInfoCaptions[i]);
        row->addWidget(m_pInfoValues[i]);
        row->addStretch();
        // The gap goes before each row but the first, so seven rows get six gaps and no space
        // trails the last one.
        if (i > 0) {
            info->addSpacing(14);
        }
        info->addLayout(row);
    }
    column->addLayout(viewRow);
    column->addWidget(m_pLabelPointArrow);
    column->addLayout(info);

    connect(m_pBtnResourceView, &QPushButton::clicked, this, &MediaInfoPanel::SigSourceViewClicked);
    connect(m_pBtnTargetView, &QPushButton::clicked, this, &MediaInfoPanel::SigTargetViewClicked);
}

// Rows run from 0 to 6; a row outside them gives null, which the caller has to check. The label
// stays owned by the body widget.
QLabel* MediaInfoPanel::ValueLabel(int row) const
{
    return row >= 0 && row < 7 ? m_pInfoValues[row] : nullptr;
}

// Leaves the chosen view and the arrow image alone, so a later ShowTask still uses the view set
// before.
void MediaInfoPanel::Clear()
{
    m_pBtnResourceView->setText(QString());
    m_pBtnTargetView->setText(QString());
    m_pLabelFilePath->setText(QString());
    m_pLabelFilePath->setToolTip(QString());
    m_pLabelDuration->setText(QString());
    for (int i = 0; i < 7; ++i) {
        m_pInfoValues[i]->setText(QString());
        m_pInfoCaptions[i]->setText(QString());
    }
    m_bTaskShown = false;
}

// The arrow is set before the null check, so it follows the view even when the panel ends up
// empty. For null, Clear has already left HasTask false.
void MediaInfoPanel::ShowTask(const TaskSummary* task)
{
    const bool targetView = m_nView == VIEW_TARGET;
    m_pLabelPointArrow->setStyleSheet(
        QStringLiteral("#PointArrow{background-image:url(%1);}")
            .arg(quintar_style::Image(targetView ? "infor/infor_line_right.png"
                                                 : "infor/infor_line_left.png")));
    Clear();
    if (task == nullptr) {
        return;
    }
    for (int i = 0; i < 7; ++i) {
        m_pInfoCaptions[i]->setText(GetLanguageText(QString::fromLatin1(kCaptionKeys[i])));
    }
    m_pBtnResourceView->setText(task->sourceFormat);
    m_pBtnTargetView->setText(task->targetFormat);
    const QString shownPath = targetView ? task->outputPath : task->sourceText;
    // A stream task's source is its device, shown as it is.
    const QString name = GetFileName(shownPath);
    m_pLabelFilePath->setText(name.isEmpty() ? shownPath : name);
    m_pLabelFilePath->setToolTip(shownPath);
    m_pLabelDuration->setText(task->durationText);
    const QStringList& shown = targetView ? task->targetValues : task->sourceValues;
    for (int i = 0; i < 7; ++i) {
        // QStringList::value gives an empty string past the end, so a list with fewer than seven
        // texts leaves the remaining rows blank instead of failing.
        m_pInfoValues[i]->setText(shown.value(i));
    }
    m_bTaskShown = true;
}
