/*
 * Shows the player's settings on three pages and hands back the edited values. SetPlayerSetInfo
 * copies the settings into m_setInfo and the controls; edits then stay in the controls until
 * On_Apply writes them to m_setInfo and emits ApplyPlayerSetting, after which GetPlayerSetInfo
 * supplies the new values. Hot keys take another path: they are read from their editors whenever
 * GetPlayerSetInfo is called. The reset slots change controls only, so their values reach
 * m_setInfo with the next On_Apply.
 */
#include "CPlayerSetDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

#include "CHotKeyEdit.h"
#include "CSkinButton.h"
#include "DialogSupport.h"

CPlayerSetDlg::CPlayerSetDlg(QWidget* parent) : CustomDialog(parent) {}

CPlayerSetDlg::~CPlayerSetDlg()
{
    UnInit();
    // The three groups are deleted by hand, while the buttons still exist as children of the
    // dialog. A button group does not own its buttons and only lets go of them.
    delete m_pPageBtnGroup;
    delete m_pTopModeGroup;
    delete m_pLocateModeGroup;
}

bool CPlayerSetDlg::Init()
{
    SetupUI(this);
    // The controls have to exist before ConnectSignals, which connects them, and before ShowPage,
    // which hides and shows the pages.
    SetupUi(GetClientWidget());
    InitControls();
    InitBkgs();
    ConnectSignals();
    RetranslateUi(this);
    ShowPage(PAGE_GENERAL);
    return dialogs::FollowSkin(this);
}

bool CPlayerSetDlg::UnInit()
{
    return dialogs::StopFollowingSkin(this);
}

bool CPlayerSetDlg::ConnectSignals()
{
    CustomDialog::ConnectSignals();
    connect(m_pPageBtnGroup, &QButtonGroup::buttonClicked, this, &CPlayerSetDlg::On_ShowPage);
    connect(m_pBtnCapSaveFolder, &QPushButton::clicked, this,
            &CPlayerSetDlg::On_BrowserCapPicFolder);
    connect(m_pBtnResetCommon, &QPushButton::clicked, this, &CPlayerSetDlg::On_ResetCommon);
    connect(m_pBtnResetCapPic, &QPushButton::clicked, this, &CPlayerSetDlg::On_ResetCapPic);
    connect(m_pBtnResetHotKeys, &QPushButton::clicked, this, &CPlayerSetDlg::On_ResetHotKeys);
    connect(m_pComboConCapMode, &QComboBox::currentIndexChanged, this,
            &CPlayerSetDlg::On_ConCapModeChanged);
    // Direct: the editor commits a key only after this slot has had the chance to refuse it.
    for (CHotKeyEdit* edit : m_pHotKeyEdits)
        connect(edit, &CHotKeyEdit::Sig_NewHotKey, this, &CPlayerSetDlg::On_NewHotKey,
                Qt::DirectConnection);
    return true;
}

bool CPlayerSetDlg::ShowPage(int page)
{
    // All pages are hidden and all page buttons cleared first, so exactly one of each is active
    // afterwards. A page number other than PAGE_CAPTURE or PAGE_HOTKEYS ends up on the general
    // page.
    m_pCommonConfigPage->hide();
    m_pCapPicPage->hide();
    m_pHotKeysPage->hide();
    for (CSkinButton* button : {m_pBtnCommonConfig, m_pBtnCapPic, m_pBtnHotKeys})
        button->SetSelected(false);
    if (page == PAGE_CAPTURE) {
        m_pCapPicPage->show();
        m_pBtnCapPic->SetSelected(true);
    } else if (page == PAGE_HOTKEYS) {
        m_pHotKeysPage->show();
        m_pBtnHotKeys->SetSelected(true);
    } else {
        m_pCommonConfigPage->show();
        m_pBtnCommonConfig->SetSelected(true);
        // Settings the page keeps without offering them.
        m_pCheckAutoAddSimilarFiles->hide();
        m_pCheckAutoShowGuide->hide();
        m_pCheckExitSavePlayProgress->hide();
    }
    return true;
}

bool CPlayerSetDlg::On_ShowPage(QAbstractButton* button)
{
    if (button == m_pBtnCommonConfig)
        ShowPage(PAGE_GENERAL);
    else if (button == m_pBtnCapPic)
        ShowPage(PAGE_CAPTURE);
    else if (button == m_pBtnHotKeys)
        ShowPage(PAGE_HOTKEYS);
    return true;
}

bool CPlayerSetDlg::SetPlayerSetInfo(const PlayerSetInfo* info)
{
    if (!info)
        return false;
    m_setInfo = *info;
    // Modes 1 and 2 have their own buttons and any other value selects "never on top". A stored 5
    // is therefore shown as never, and On_Apply turns it into 0.
    QRadioButton* top = info->nTopMode == 1   ? m_pRadioPlayTop
                        : info->nTopMode == 2 ? m_pRadioAlwaysTop
                                              : m_pRadioNeverTop;
    top->setChecked(true);
    (info->nPlayLocateMode == 1 ? m_pRadioLocateFrameNum : m_pRadioLocateTimeStamp)
        ->setChecked(true);
    m_pCheckExitSavePlaylistFiles->setChecked(info->bExitSavePlaylistFiles);
    // The check boxes that ShowPage hides are filled too, because On_Apply reads them back;
    // skipping them here would overwrite those settings with whatever the boxes held.
    m_pCheckExitSavePlayProgress->setChecked(info->bExitSavePlayProgress);
    m_pCheckAutoAddSimilarFiles->setChecked(info->bAutoAddSimilarFiles);
    m_pCheckAutoShowGuide->setChecked(info->bAutoShowGuide);
    m_pCheckStartHardDecode->setChecked(info->bStartHardDecodeEngine);
    m_pComboSaveType->setCurrentIndex(info->nCapPicSaveType != 0 ? 1 : 0);
    m_pEditSaveFolder->setText(info->strCapPicFolder);
    // A change of index runs On_ConCapModeChanged at once, so ShowConCapUnit has already run when
    // the two spin boxes get their values.
    m_pComboConCapMode->setCurrentIndex(info->nConCapPicMode != 0 ? 1 : 0);
    // The spin boxes clamp what lies outside their ranges.
    m_pSpinConCapSpace->setValue(info->nConCapPicGap);
    m_pSpinConCapMaxNum->setValue(info->nMaxConCapPicNum);
    for (int i = 0; i < HOTKEY_COUNT; ++i)
        m_pHotKeyEdits[i]->SetKey(info->nHotKeys[i]);
    return true;
}

// Starts from m_setInfo, which holds the values of the last SetPlayerSetInfo or On_Apply, and then
// overwrites the hot keys with what the editors return now. Edits in other controls that have not
// been applied do not appear in the result.
bool CPlayerSetDlg::GetPlayerSetInfo(PlayerSetInfo* info) const
{
    if (!info)
        return false;
    *info = m_setInfo;
    for (int i = 0; i < HOTKEY_COUNT; ++i)
        info->nHotKeys[i] = m_pHotKeyEdits[i]->GetKey();
    return true;
}

bool CPlayerSetDlg::On_Apply()
{
    m_setInfo.nTopMode = m_pRadioPlayTop->isChecked() ? 1 : m_pRadioAlwaysTop->isChecked() ? 2 : 0;
    m_setInfo.nPlayLocateMode = m_pRadioLocateTimeStamp->isChecked() ? 0 : 1;
    m_setInfo.bExitSavePlaylistFiles = m_pCheckExitSavePlaylistFiles->isChecked();
    m_setInfo.bExitSavePlayProgress = m_pCheckExitSavePlayProgress->isChecked();
    m_setInfo.bAutoAddSimilarFiles = m_pCheckAutoAddSimilarFiles->isChecked();
    m_setInfo.bAutoShowGuide = m_pCheckAutoShowGuide->isChecked();
    m_setInfo.bStartHardDecodeEngine = m_pCheckStartHardDecode->isChecked();
    m_setInfo.nCapPicSaveType = m_pComboSaveType->currentIndex() == 0 ? 0 : 1;
    m_setInfo.strCapPicFolder = m_pEditSaveFolder->text();
    m_setInfo.nConCapPicMode = m_pComboConCapMode->currentIndex() == 0 ? 0 : 1;
    // The spin boxes hold doubles and the settings integers; the cast drops any fraction.
    m_setInfo.nConCapPicGap = static_cast<int>(m_pSpinConCapSpace->value());
    m_setInfo.nMaxConCapPicNum = static_cast<int>(m_pSpinConCapMaxNum->value());
    // Emitted last, so a directly connected slot that calls GetPlayerSetInfo already gets the new
    // values.
    emit ApplyPlayerSetting();
    return true;
}

bool CPlayerSetDlg::On_OK()
{
    On_Apply();
    done(QDialog::Accepted);
    return true;
}

bool CPlayerSetDlg::On_Cancel()
{
    // m_setInfo stays as it was, but the controls keep their edits until SetPlayerSetInfo fills
    // them again.
    done(QDialog::Rejected);
    return true;
}

bool CPlayerSetDlg::On_ResetCommon()
{
    m_pRadioNeverTop->setChecked(true);
    m_pRadioLocateFrameNum->setChecked(true);
    m_pCheckExitSavePlaylistFiles->setChecked(true);
    m_pCheckStartHardDecode->setChecked(false);
    // The hidden settings keep their values: the page offers no way to set them again.
    return true;
}

bool CPlayerSetDlg::On_ResetCapPic()
{
    m_pComboSaveType->setCurrentIndex(1);
    m_pEditSaveFolder->setText(DefaultCapPicFolder());
    m_pComboConCapMode->setCurrentIndex(0);
    m_pSpinConCapSpace->setValue(1);
    m_pSpinConCapMaxNum->setValue(100);
    return true;
}

bool CPlayerSetDlg::On_ResetHotKeys()
{
    for (int i = 0; i < HOTKEY_COUNT; ++i)
        m_pHotKeyEdits[i]->SetKey(DefaultHotKeys()[i]);
    return true;
}

bool CPlayerSetDlg::On_BrowserCapPicFolder()
{
    const QString title = dialogs::Text("IDS_Global_OpenFolder", "Open Folder");
    // An empty field starts the browser in the current directory. Otherwise the folder named in
    // the field is created first if needed, so that the browser can open there.
    QString start = m_pEditSaveFolder->text();
    if (start.isEmpty())
        start = QDir::currentPath();
    else
        QDir().mkpath(start);
    const QString chosen = QFileDialog::getExistingDirectory(
        this, title, start, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty result means the user cancelled, and the field keeps its text.
    if (chosen.isEmpty())
        return false;
    m_pEditSaveFolder->setText(QDir::toNativeSeparators(chosen));
    return true;
}

// Compares the new key with the current key of the other editors. If editor 0 reports a key that
// editor 3 already has, SetSaveKey is called on editor 0 and editor 3 is left alone. The editor
// that reports is skipped, as it would otherwise clash with itself.
bool CPlayerSetDlg::On_NewHotKey(CHotKeyEdit* edit, int newKey, int /*oldKey*/)
{
    for (CHotKeyEdit* other : m_pHotKeyEdits)
        if (other != edit && other->GetCurKey() == newKey)
            edit->SetSaveKey();
    return true;
}

// Reached through the combo box's signal, so a choice by the user, a reset and SetPlayerSetInfo
// all update the unit here whenever the index really changes.
bool CPlayerSetDlg::On_ConCapModeChanged(int index)
{
    ShowConCapUnit(index);
    return true;
}
