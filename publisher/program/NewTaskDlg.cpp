/*
 * Builds the common part of the new-task form and runs one use of it from reset to publish. Init
 * creates the shared controls, then lets the derived class add its source controls, layout and
 * connections. ResetForShow draws the stream name that both the preview and the published task
 * use, so it has to run before each showing. Publish checks the fields, asks ConfirmPublish, emits
 * SigPublic and closes the dialog. Two timers work beside this: one empties the tips, the other
 * lifts the guard against a repeated press.
 */
#include "NewTaskDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "CreateIfMissing.h"
#include "PublisherText.h"
#include "SkinRole.h"
#include "TaskUrl.h"
#include "probe/TaskHelpers.h"

namespace {

constexpr int kTipMs = 3000;
constexpr int kGuardMs = 1000;

}  // namespace

NewTaskDlg::NewTaskDlg(const Traits& traits, QWidget* parent)
    : CustomDialog(parent), m_traits(traits)
{
}

NewTaskDlg::~NewTaskDlg()
{
    NewTaskDlg::Release();
}

bool NewTaskDlg::Init()
{
    // The order matters: the layouts take controls that must exist, and the connections need their
    // senders. Release is virtual, so a failure here also frees what the derived class has made.
    if (!CreateControls() || !InitBkgs() || !SetupLayout() || !ConnectControls()) {
        Release();
        return false;
    }
    ReTranslateUI(this);
    return ObserveSkin(this);
}

bool NewTaskDlg::CreateControls()
{
    if (!SetupUI(this))
        return false;
    SetTitleText(PublisherText(m_traits.titleKey, m_traits.titleEnglish));
    if (!CreateSharedControls() || !CreateSourceControls())
        return false;
    m_pBtnMinimize->hide();
    m_pBtnMaximize->hide();
    return true;
}

QLabel* NewTaskDlg::MakeCaption(const char* key, const char* english)
{
    // A failed allocation gives null here instead of an exception, and the callers test for it.
    auto* label = new (std::nothrow) QLabel(PublisherText(key, english), this);
    if (label != nullptr)
        label->setFixedSize(100, RowHeight());
    return label;
}

bool NewTaskDlg::CreateSharedControls()
{
    if (m_pLabelTaskName == nullptr)
        m_pLabelTaskName = MakeCaption("IDS_RVH_GLOBAL_TASKNAME", "TaskName");
    if (m_pLabelProtocol == nullptr)
        m_pLabelProtocol = MakeCaption(m_traits.protocolKey, "Protocol");
    if (m_pLabelUrl == nullptr)
        m_pLabelUrl = MakeCaption("IDS_RVH_GLOBAL_URLPUBLISING", m_traits.urlCaption);
    if (m_pLabelTaskName == nullptr || m_pLabelProtocol == nullptr || m_pLabelUrl == nullptr ||
        !CreateIfMissing(m_pLiEdTaskName, this) || !CreateIfMissing(m_pLabelTaskNameTip, this) ||
        !CreateIfMissing(m_pComboProtocol, this) || !CreateIfMissing(m_pLabelUrlValue, this) ||
        !CreateIfMissing(m_pBtnCancel, this) || !CreateIfMissing(m_pBtnPublish, this))
        return false;
    m_pLiEdTaskName->setObjectName("m_pLiEdTaskName");
    m_pLiEdTaskName->setFixedSize(250, RowHeight());
    m_pLiEdTaskName->setContextMenuPolicy(Qt::NoContextMenu);
    m_pLabelTaskNameTip->setObjectName("m_pLabelTaskNameTip");
    m_pLabelTaskNameTip->setFixedHeight(RowHeight());
    m_pComboProtocol->setObjectName(m_traits.comboName);
    m_pComboProtocol->setFixedSize(250, RowHeight());
    // The position of an item is the index handed to PublishTypeOfIndex, so RTSP 0, HLS 1 and RTMP
    // 2 must stay in step with that mapping.
    m_pComboProtocol->addItem(PublisherText("IDS_RVH_PROTOCOL_RTSP", "RTSP"));
    m_pComboProtocol->addItem(PublisherText("IDS_RVH_PROTOCOL_HLS", "HLS"));
    m_pComboProtocol->addItem(QStringLiteral("RTMP"));
    m_pComboProtocol->setCurrentIndex(0);
    m_pBtnCancel->setObjectName("m_pBtnCancel");
    m_pBtnCancel->setFixedSize(60, 24);
    m_pBtnCancel->setText(PublisherText("IDS_Global_Cancel", "Cancel"));
    m_pBtnPublish->setObjectName("m_pBtnPublish");
    m_pBtnPublish->setFixedSize(60, 24);
    m_pBtnPublish->setText(PublisherText("IDS_RVH_GLOBAL_PUBLISH", "Publish"));
    if (m_traits.kind != 0)
        m_pLabelTaskName->setObjectName("m_pLabelTaskName");
    return true;
}

void NewTaskDlg::FillRow(QHBoxLayout* row, int lead, const QList<QWidget*>& widgets, int gap,
                         int trail, bool stretch)
{
    row->addSpacing(lead);
    for (int n = 0; n < widgets.size(); ++n) {
        // The gap stands only between widgets: three widgets with gap 4 get two spacers, and a gap
        // of 0 adds none.
        if (n > 0 && gap > 0)
            row->addSpacing(gap);
        row->addWidget(widgets[n]);
    }
    if (trail > 0)
        row->addSpacing(trail);
    if (stretch)
        row->addStretch();
}

bool NewTaskDlg::SetupFormLayout(QHBoxLayout* sourceRow, const QList<QWidget*>& sourceWidgets,
                                 int urlGap, const QList<QWidget*>& tips)
{
    if (!CreateIfMissing(m_pHLayoutTaskName) || !CreateIfMissing(m_pHLayoutProtocol) ||
        !CreateIfMissing(m_pHLayoutUrl) || !CreateIfMissing(m_pHLayoutTips) ||
        !CreateIfMissing(m_pVLayoutMain))
        return false;
    constexpr int kLead = 29;
    constexpr int kGap = 4;
    FillRow(m_pHLayoutTaskName, kLead, {m_pLabelTaskName, m_pLiEdTaskName}, kGap, kGap);
    FillRow(sourceRow, kLead, sourceWidgets, kGap, kGap);
    FillRow(m_pHLayoutProtocol, kLead, {m_pLabelProtocol, m_pComboProtocol}, kGap, 0);
    FillRow(m_pHLayoutUrl, kLead, {m_pLabelUrl, m_pLabelUrlValue}, urlGap, 0);
    FillRow(m_pHLayoutTips, 0, tips, 0, 0);
    PlaceButtons(true);
    m_pVLayoutMain->addSpacing(14);
    m_pVLayoutMain->addLayout(m_pHLayoutTaskName);
    m_pVLayoutMain->addSpacing(14);
    m_pVLayoutMain->addLayout(sourceRow);
    m_pVLayoutMain->addSpacing(14);
    m_pVLayoutMain->addLayout(m_pHLayoutProtocol);
    m_pVLayoutMain->addSpacing(14);
    m_pVLayoutMain->addLayout(m_pHLayoutUrl);
    m_pVLayoutMain->addLayout(m_pHLayoutTips);
    m_pVLayoutMain->addStretch();
    // From here the client widget owns the main layout and becomes the parent of the widgets in
    // its rows, which were created as children of the dialog.
    GetClientWidget()->setLayout(m_pVLayoutMain);
    return true;
}

void NewTaskDlg::PlaceButtons(bool publishFirst)
{
    for (CSkinButton* base : {m_pBtnBaseOK, m_pBtnBaseCancel, m_pBtnBaseApply})
        base->hide();
    QHBoxLayout* row = GetBottomHLayout();
    row->addWidget(publishFirst ? m_pBtnPublish : m_pBtnCancel);
    row->addWidget(publishFirst ? m_pBtnCancel : m_pBtnPublish);
}

void NewTaskDlg::Release()
{
    // Also runs from the destructor after a derived Release has already called it, so it must
    // stand a second call with the pointers already cleared.
    DeleteAndNull(m_pLabelTaskName, m_pLiEdTaskName, m_pLabelTaskNameTip, m_pLabelProtocol,
                  m_pComboProtocol, m_pLabelUrl, m_pLabelUrlValue, m_pBtnPublish, m_pBtnCancel);
    // The rows before the main layout, which would delete them with itself.
    DeleteAndNull(m_pHLayoutTaskName, m_pHLayoutTips, m_pHLayoutProtocol, m_pHLayoutUrl,
                  m_pVLayoutMain);
    ForgetSkin(this);
}

void NewTaskDlg::ResetForShow()
{
    // Drawn before the preview is rebuilt below, which puts this name into the URL.
    m_strStreamName = QString::fromStdString(mediaprobe::MakeStreamName());
    m_pLiEdTaskName->clear();
    if (QLineEdit* source = SourceEdit())
        source->clear();
    if (m_traits.protocolResetOnShow)
        m_pComboProtocol->setCurrentIndex(0);
    // Called directly because setCurrentIndex signals only a real change: with RTSP already
    // chosen, the preview would otherwise keep the previous stream name.
    RebuildPreview(m_pComboProtocol->currentIndex());
    // The number moves on only when a task is published. With the prefix "NetTask-", the first use
    // offers NetTask-1, a cancelled use offers NetTask-1 again, and after a publish comes
    // NetTask-2.
    m_pLiEdTaskName->setText(PublisherText(m_traits.taskNameKey, m_traits.taskNameEnglish) +
                             QString::number(m_nTaskIndex));
}

void NewTaskDlg::RebuildPreview(int protocolIndex)
{
    m_pLabelUrlValue->setText(
        TaskUrl(PublishTypeOfIndex(protocolIndex), m_traits.kind, m_strStreamName));
}

void NewTaskDlg::ShowTip(QLabel* tip, const QString& text)
{
    tip->setText(text);
    // Starting a running timer restarts it, so a newer tip gets its full 3000 ms.
    m_timerTip.start(kTipMs);
}

void NewTaskDlg::ClearTips()
{
    m_pLabelTaskNameTip->clear();
    if (QLabel* tip = SourceTip())
        tip->clear();
}

void NewTaskDlg::Publish()
{
    if (m_bExist)
        return;
    // Set before the checks, so a press refused for an empty field also blocks the next one for
    // 1000 ms.
    m_bExist = true;
    m_timerExist.start(kGuardMs);
    if (m_pLiEdTaskName->text().isEmpty()) {
        ShowTip(m_pLabelTaskNameTip, PublisherText("IDS_TASKNAME_EMPTY", "TaskName is empty"));
        return;
    }
    // Stands only for a dialog without a source field, and is then passed on without the empty
    // check.
    QString source = FixedSource();
    if (QLineEdit* edit = SourceEdit()) {
        source = edit->text();
        if (source.isEmpty()) {
            // A dialog that returns a field from SourceEdit must return a label from SourceTip as
            // well, since ShowTip uses it without a null test.
            ShowTip(SourceTip(), PublisherText("IDS_PATH_EMPTY", "Path is empty"));
            return;
        }
    }
    if (!ConfirmPublish())
        return;
    const int publishType = PublishTypeOfIndex(m_pComboProtocol->currentIndex());
    ++m_nTaskIndex;
    // Emitted before the dialog closes, so directly connected receivers have finished by the time
    // done(1) ends it with result 1.
    emit SigPublic(m_traits.kind, publishType, m_pLiEdTaskName->text(), source, m_strStreamName);
    done(1);
}

void NewTaskDlg::OnCancel()
{
    On_Cancel();
}

void NewTaskDlg::UpdateSkin()
{
    CustomDialog::UpdateSkin();
    ApplyRoleStyleSheet(this, m_traits.skinRole);
}
