/*
 * Builds the new-task dialog that publishes the desktop on top of NewTaskDlg, which holds the
 * name, protocol, URL and button controls and the timers. CreateSourceControls has to run before
 * SetupLayout, which places the labels it makes, and ConnectControls needs the base's controls to
 * exist. ConfirmPublish puts the previewed address to the user, and Release takes down this
 * class's labels and nested layouts before the base's own members.
 */
#include "CDeskTopFileDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CreateIfMissing.h"
#include "CustomMessageBox.h"
#include "PublisherText.h"

namespace {

// The values are matched to NewTaskDlg::Traits by position: two strings swapped here still
// compile.
const NewTaskDlg::Traits kTraits = {2,
                                    27,
                                    22,
                                    "IDS_RVH_NEWTASK_DESKSTREAM",
                                    "DesktopTask",
                                    "IDS_RVH_PUBLIC_PROTOCOL",
                                    "m_pComboxProtocol",
                                    "DstUrl",
                                    "IDS_DESK_TASK",
                                    "DeskTask-",
                                    true};

}  // namespace

CDeskTopFileDlg::CDeskTopFileDlg(QWidget* parent) : NewTaskDlg(kTraits, parent) {}

CDeskTopFileDlg::~CDeskTopFileDlg()
{
    // The base destructor can no longer reach this override, so the class has to release its own
    // members here.
    CDeskTopFileDlg::Release();
}

bool CDeskTopFileDlg::CreateSourceControls()
{
    if (!CreateIfMissing(m_pLabelDeskTips, this) || !CreateIfMissing(m_pLabelDeskTipIcon, this) ||
        !CreateIfMissing(m_pLabelPicTips, this))
        return false;
    m_pLabelDeskTips->setObjectName("m_pLabelDeskTips");
    m_pLabelDeskTips->setFixedHeight(RowHeight());
    m_pLabelDeskTips->setText(PublisherText("IDS_RVH_DESK_TIPS", "tip"));
    m_pLabelDeskTipIcon->setObjectName("m_pLabelDeskTipIcon");
    m_pLabelDeskTipIcon->setFixedSize(16, 16);
    m_pLabelPicTips->setObjectName("m_pLabelPicTips");
    m_pLabelPicTips->setFixedSize(138, 93);
    // This label and the URL value are not made here; they must exist before this method runs.
    m_pLabelProtocol->setObjectName("m_pLabelProtocol");
    m_pLabelUrlValue->setFixedHeight(RowHeight());
    return true;
}

bool CDeskTopFileDlg::SetupLayout()
{
    if (!CreateIfMissing(m_pHLayoutTaskName) || !CreateIfMissing(m_pHLayoutProtocol) ||
        !CreateIfMissing(m_pHLayoutUrl) || !CreateIfMissing(m_pVLayoutLeft) ||
        !CreateIfMissing(m_pHLayoutTop) || !CreateIfMissing(m_pHLayoutDeskTips) ||
        !CreateIfMissing(m_pVLayoutMain))
        return false;
    constexpr int kLead = 50;
    FillRow(m_pHLayoutTaskName, kLead, {m_pLabelTaskName, m_pLiEdTaskName}, 0, 0);
    FillRow(m_pHLayoutProtocol, kLead, {m_pLabelProtocol, m_pComboProtocol}, 0, 0);
    FillRow(m_pHLayoutUrl, kLead, {m_pLabelUrl, m_pLabelUrlValue}, 0, 0, false);
    // The name and protocol rows form the left column and the picture stands beside both; the tip
    // and the URL run below.
    m_pVLayoutLeft->addSpacing(kLead);
    m_pVLayoutLeft->addLayout(m_pHLayoutTaskName);
    m_pVLayoutLeft->addSpacing(30);
    m_pVLayoutLeft->addLayout(m_pHLayoutProtocol);
    m_pHLayoutTop->addLayout(m_pVLayoutLeft);
    m_pHLayoutTop->addSpacing(15);
    m_pHLayoutTop->addWidget(m_pLabelPicTips);
    FillRow(m_pHLayoutDeskTips, kLead, {m_pLabelDeskTipIcon, m_pLabelDeskTips}, 0, 0);
    m_pVLayoutMain->addStretch();
    m_pVLayoutMain->addLayout(m_pHLayoutTop);
    m_pVLayoutMain->addSpacing(15);
    m_pVLayoutMain->addSpacing(15);
    m_pVLayoutMain->addLayout(m_pHLayoutDeskTips);
    m_pVLayoutMain->addSpacing(7);
    m_pVLayoutMain->addLayout(m_pHLayoutUrl);
    m_pVLayoutMain->addWidget(m_pLabelTaskNameTip);
    m_pVLayoutMain->addStretch();
    // setLayout makes the client widget the parent of the widgets placed in these layouts,
    // whatever parent they were created with.
    GetClientWidget()->setLayout(m_pVLayoutMain);
    PlaceButtons(true);
    return true;
}

bool CDeskTopFileDlg::ConnectControls()
{
    // The chain stops at the first failure, but connections already made stay. Running this twice
    // would make the slots below run twice per signal.
    return CustomDialog::ConnectSignals() &&
           connect(m_pBtnCancel, &QPushButton::pressed, this, &CDeskTopFileDlg::OnCancel) &&
           connect(m_pBtnPublish, &QPushButton::pressed, this, &CDeskTopFileDlg::OnPublish) &&
           connect(m_pComboProtocol, &QComboBox::currentIndexChanged, this,
                   &CDeskTopFileDlg::OnChangeProtocol) &&
           connect(&m_timerTip, &QTimer::timeout, this, &CDeskTopFileDlg::OnTime) &&
           connect(&m_timerExist, &QTimer::timeout, this, &CDeskTopFileDlg::OnExistTimer);
}

// The server answers on every network interface and asks no password: whoever reaches the URL
// sees the whole screen, so the user agrees to that knowing the address.
bool CDeskTopFileDlg::ConfirmPublish()
{
    // The address comes from the preview label, so the user agrees to the same text the dialog
    // shows.
    const QString text =
        PublisherText("IDS_RVH_DESK_EXPOSED",
                      "Everyone who can reach this computer can watch the whole screen at") +
        "\n" + m_pLabelUrlValue->text() + "\n" +
        PublisherText("IDS_RVH_DESK_CONFIRM", "Publish the desktop?");
    CustomMessageBox box(PublisherText("IDS_Global_Information", "Information"), text, this,
                         CustomMessageBox::MSGBOX_CONFIRM);
    // Room for the address on a line of its own.
    box.resize(460, 190);
    // Any result but Accepted counts as a no.
    return box.exec() == QDialog::Accepted;
}

void CDeskTopFileDlg::Release()
{
    DeleteAndNull(m_pLabelDeskTipIcon, m_pLabelDeskTips, m_pLabelPicTips);
    // A layout deletes the layouts nested in it: the innermost go first.
    DeleteAndNull(m_pHLayoutTaskName, m_pHLayoutProtocol);
    // The left column goes before the top row that holds it. The main layout, which holds the
    // others, is a base member, so the base's Release must come after these.
    DeleteAndNull(m_pHLayoutDeskTips, m_pVLayoutLeft, m_pHLayoutTop);
    NewTaskDlg::Release();
}
