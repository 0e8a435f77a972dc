/*
 * Asks for one whole number, a second or a frame index, and emits it once it has passed the range
 * check. Init builds the widgets, then SetLocateMode sets the mode and the maximum, on which the
 * texts, the validator and the check in On_OK all depend. The maximum is a count, so the highest
 * number accepted is one less. A refused entry leaves the signal unsent and does not reach the
 * base class's OK handling.
 */
#include "CLocateDlg.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "DialogSupport.h"
#include "QLineEditEx.h"

namespace {

constexpr int kSkinGroup = 8;

}  // namespace

CLocateDlg::CLocateDlg(QWidget* parent) : CustomDialog(parent) {}

CLocateDlg::~CLocateDlg()
{
    UnInit();
}

bool CLocateDlg::Init()
{
    // SetupUI comes first because the dialog's own widgets are built inside the client widget.
    // RetranslateUi needs the labels, so it follows both.
    SetupUI(this);
    SetupUi(GetClientWidget());
    InitBkgs();
    ConnectSignals();
    RetranslateUi();
    m_pEditInputNum->setContextMenuPolicy(Qt::NoContextMenu);
    return dialogs::FollowSkin(this);
}

bool CLocateDlg::UnInit()
{
    return dialogs::StopFollowingSkin(this);
}

void CLocateDlg::SetupUi(QWidget* area)
{
    // The null checks let widgets that already exist be used again instead of being created twice.
    if (!verticalLayout) {
        verticalLayout = new QVBoxLayout(area);
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
    }
    if (!m_pEditContainer)
        m_pEditContainer = new QWidget(area);
    m_pEditContainer->setObjectName("m_pEditContainer");
    if (!horizontalLayout_2)
        horizontalLayout_2 = new QHBoxLayout(m_pEditContainer);
    if (!m_pLabelPleaseInput)
        m_pLabelPleaseInput = new QLabel(m_pEditContainer);
    m_pLabelPleaseInput->setObjectName("m_pLabelPleaseInput");
    if (!m_pEditInputNum)
        m_pEditInputNum = new QLineEditEx(m_pEditContainer);
    m_pEditInputNum->setObjectName("m_pEditInputNum");
    m_pEditInputNum->setContextMenuPolicy(Qt::NoContextMenu);
    if (!m_pLabelRange)
        m_pLabelRange = new QLabel(m_pEditContainer);
    m_pLabelRange->setObjectName("m_pLabelRange");
    horizontalLayout_2->addWidget(m_pLabelPleaseInput, 0);
    horizontalLayout_2->addWidget(m_pEditInputNum, 0);
    horizontalLayout_2->addWidget(m_pLabelRange, 0);
    verticalLayout->addWidget(m_pEditContainer, 0);
}

bool CLocateDlg::InitBkgs()
{
    CustomDialog::InitBkgs();
    m_pLabelIcon->setVisible(false);
    m_pBtnMinimize->setVisible(false);
    m_pBtnMaximize->setVisible(false);
    m_pBtnBaseApply->setVisible(false);
    // The skin's buttons take no focus, so Enter confirms only through the default button.
    m_pBtnBaseOK->setDefault(true);
    return true;
}

bool CLocateDlg::ConnectSignals()
{
    // The dialog adds no connections of its own; the number is read from the field when On_OK
    // runs.
    CustomDialog::ConnectSignals();
    return true;
}

bool CLocateDlg::SetLocateMode(int mode, int maximum)
{
    // Both values are stored before RetranslateUi, which reads them to choose the texts and to
    // write the range. Init must have run, since the labels are used there.
    m_nLocateMode = mode;
    m_nMaximum = maximum;
    RetranslateUi();
    if (!m_pEditInputNum)
        return false;
    // With a maximum of 3600 the validator's range is 0 to 3599. The line edit does not take
    // ownership of a validator, so the dialog is made its parent and frees it.
    m_pEditInputNum->setValidator(new QIntValidator(0, maximum - 1, this));
    return true;
}

void CLocateDlg::RetranslateUi()
{
    ReTranslateUI(this);
    const bool byTime = m_nLocateMode == 0;
    SetTitleText(byTime ? dialogs::Text("IDS_PlaySetDlg_TimeStampLocate", "Locate Time Stamp")
                        : dialogs::Text("IDS_PlaySetDlg_FrameLocate", "Locate Frame"));
    m_pLabelPleaseInput->setText(
        byTime
            ? dialogs::Text("IDS_PlaySetDlg_Warn_InputTime", "Please set input time:")
            : dialogs::Text("IDS_PlaySetDlg_Warn_InputFrameIndex", "Please enter a frame number:"));
    const QString unit =
        byTime ? dialogs::Text("IDS_MainWnd_Locate_UnitSecond", "Unit:Second")
               : dialogs::Text("IDS_MainWnd_Locate_UnitFrameIndex", "Unit:Frame index");
    // The upper end shown is the highest number On_OK accepts: a maximum of 250 frames is shown as
    // 0~249.
    m_pLabelRange->setText(QString("(%1 0~%2)").arg(unit).arg(m_nMaximum - 1));
}

bool CLocateDlg::On_OK()
{
    if (!m_pEditInputNum)
        return false;
    const QString text = m_pEditInputNum->text();
    const bool byTime = m_nLocateMode == 0;
    if (text.isEmpty()) {
        if (byTime)
            dialogs::ShowRefusal(parentWidget(), "IDS_PlaySetDlg_Warn_InputTime",
                                 "Please set the time.");
        else
            dialogs::ShowRefusal(parentWidget(), "IDS_PlaySetDlg_Warn_InputFrameIndex",
                                 "Please enter a frame number!");
        return false;
    }
    // The validator lets through numbers it could still complete (5000 against a top of 3599), so
    // the range is checked here before anything is sought.
    bool isNumber = false;
    // toInt also reports failure for a number too large for an int, so such input is refused below
    // along with text that is no number.
    const int value = text.toInt(&isNumber, 10);
    // With a maximum of 3600, 3599 passes and 3600 is refused. With a maximum of 0 the top is -1,
    // so no number passes.
    if (!isNumber || value < 0 || value > m_nMaximum - 1) {
        if (byTime)
            dialogs::ShowRefusal(parentWidget(), "IDS_PlaySetDlg_Warn_InputValidTime",
                                 "Please enter the time during the valid range.");
        else
            dialogs::ShowRefusal(parentWidget(), "IDS_PlaySetDlg_Warn_InputValidFrameIndex",
                                 "Please enter a frame number during the valid range.");
        return false;
    }
    // The signal goes out before the base class handles OK, so directly connected slots have
    // already run by then.
    emit Sig_PlayLocate(m_nLocateMode, value);
    return CustomDialog::On_OK();
}

void CLocateDlg::UpdateSkin()
{
    CustomDialog::UpdateSkin();
    dialogs::ApplySkinStyleSheet(this, kSkinGroup);
}
