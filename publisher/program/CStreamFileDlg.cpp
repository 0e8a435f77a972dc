/*
 * Adds a typed source URL to the shared new-task form; the checks, the preview and the Publish
 * sequence stay in NewTaskDlg. The base's Init calls the hooks here in a fixed order, controls,
 * layout, connections, and releases everything when one returns false. It reaches the field and
 * its tip through SourceEdit and SourceTip.
 */
#include "CStreamFileDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "CreateIfMissing.h"

namespace {

// Filled by position, so the order must follow NewTaskDlg::Traits: kind 1, skin role 26, row
// height 24. The closing false keeps the protocol of the last use when ResetForShow runs.
const NewTaskDlg::Traits kTraits = {1,
                                    26,
                                    24,
                                    "IDS_RVH_NEWTASK_NETSTREAM",
                                    "StreamTask",
                                    "IDS_RVH_PUBLIC_PROTOCOL",
                                    "m_pComBoxProtocolType",
                                    "DstUrl",
                                    "IDS_NET_TASK",
                                    "NetTask-",
                                    false};

}  // namespace

CStreamFileDlg::CStreamFileDlg(QWidget* parent) : NewTaskDlg(kTraits, parent) {}

CStreamFileDlg::~CStreamFileDlg()
{
    CStreamFileDlg::Release();
}

bool CStreamFileDlg::CreateSourceControls()
{
    if (m_pLabelSrcUrl == nullptr)
        m_pLabelSrcUrl = MakeCaption("IDS_RVH_STREAMFILE_SRCURL", "SrcUrl");
    if (m_pLabelSrcUrl == nullptr || !CreateIfMissing(m_pLiEdSrcUrl, this) ||
        !CreateIfMissing(m_pLabelSrcUrlTip, this))
        return false;
    m_pLabelProtocol->setObjectName("m_pLabeProtocolType");
    m_pLabelSrcUrl->setObjectName("m_pLabelSrcUrl");
    m_pLiEdSrcUrl->setObjectName("m_pLiEdSrcUrl");
    m_pLiEdSrcUrl->setFixedSize(250, RowHeight());
    m_pLiEdSrcUrl->setContextMenuPolicy(Qt::NoContextMenu);
    m_pLabelSrcUrlTip->setObjectName("m_pLabelSrcUrlTip");
    m_pLabelSrcUrlTip->setFixedHeight(RowHeight());
    m_pLabelUrlValue->setFixedHeight(RowHeight());
    return true;
}

bool CStreamFileDlg::SetupLayout()
{
    return CreateIfMissing(m_pHLayoutSrcUrl) &&
           SetupFormLayout(m_pHLayoutSrcUrl, {m_pLabelSrcUrl, m_pLiEdSrcUrl}, 0,
                           {m_pLabelTaskNameTip, m_pLabelSrcUrlTip});
}

bool CStreamFileDlg::ConnectControls()
{
    // The m_timerExist connection is what clears the guard flag; without it Publish would ignore
    // every press after the first.
    return CustomDialog::ConnectSignals() &&
           connect(m_pBtnCancel, &QPushButton::pressed, this, &CStreamFileDlg::OnCancel) &&
           connect(m_pBtnPublish, &QPushButton::pressed, this, &CStreamFileDlg::OnPublic) &&
           connect(m_pComboProtocol, &QComboBox::currentIndexChanged, this,
                   &CStreamFileDlg::OnChangeProtocol) &&
           connect(&m_timerTip, &QTimer::timeout, this, &CStreamFileDlg::OnTimeSrcUrl) &&
           connect(&m_timerExist, &QTimer::timeout, this, &CStreamFileDlg::OnExistTimer);
}

void CStreamFileDlg::Release()
{
    // The source row goes before the base deletes the main layout, which owns the row once it is
    // added.
    DeleteAndNull(m_pLabelSrcUrl, m_pLiEdSrcUrl, m_pLabelSrcUrlTip, m_pHLayoutSrcUrl);
    NewTaskDlg::Release();
}
