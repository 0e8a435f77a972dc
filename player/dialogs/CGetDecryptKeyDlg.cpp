/*
 * Collects one decryption key per file and gives the result back as a map from path to key. Once
 * Init has built the widgets, SetFileKeyMap stores the map and builds a row for each path. What
 * the user types then stays in the edit fields until On_OK has checked it and replaced the map,
 * which GetFileKeyMap copies out. UpdateSkin fetches the style strings that BuildRows puts on new
 * rows, so the skin should be applied before the rows are made.
 */
#include "CGetDecryptKeyDlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "CPlayHelper.h"
#include "CSkinButton.h"
#include "DialogSupport.h"
#include "QLineEditEx.h"
#include "SkinManager.h"

namespace {

constexpr int kSkinGroup = 11;
constexpr int kRowPitch = 30;
constexpr int kRowTop = 25;
constexpr int kScrollingRows = 7;

}  // namespace

int CGetDecryptKeyDlg::DialogHeight(int files)
{
    // Six files give 30 * 6 + 185 = 365; from seven on the height stays at 375.
    return files < kScrollingRows ? kRowPitch * files + 185 : 375;
}

CGetDecryptKeyDlg::CGetDecryptKeyDlg(QWidget* parent) : CustomDialog(parent) {}

CGetDecryptKeyDlg::~CGetDecryptKeyDlg()
{
    // The button group was created without a parent, so it is deleted by hand. A button that is
    // destroyed first leaves its group by itself.
    ClearRows();
    dialogs::StopFollowingSkin(this);
    delete m_pButtonGroup;
}

bool CGetDecryptKeyDlg::Init()
{
    // SetupUI has to run before SetupForm asks for the client widget, and SetupForm before
    // ConnectSignals and RetranslateUi, which use the button group and the warning label.
    SetupUI(this);
    SetupForm();
    InitBkgs();
    ConnectSignals();
    RetranslateUi();
    m_pBtnBaseApply->setVisible(false);
    return dialogs::FollowSkin(this);
}

void CGetDecryptKeyDlg::SetupForm()
{
    QWidget* area = GetClientWidget();
    m_pMainLayout = new QVBoxLayout(area);
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pScrollArea = new QScrollArea(area);
    m_pScrollArea->setObjectName("m_pScrollArea");
    // Needs no parent here because setWidget makes the scroll area its owner. The area does not
    // resize its widget by default, so the size set in BuildRows decides how far the rows scroll.
    m_pItemsContainer = new QWidget();
    m_pItemsContainer->setObjectName("m_pItemsContainer");
    m_pScrollArea->setWidget(m_pItemsContainer);
    m_pWarningContainer = new QWidget(area);
    m_pWarningContainer->setObjectName("m_pWarningContainer");
    m_pWarningContainer->setFixedHeight(55);
    m_pWarningLayout = new QHBoxLayout(m_pWarningContainer);
    m_pWarningLayout->setContentsMargins(20, 3, 20, 3);
    m_pWarningLayout->setSpacing(20);
    m_pLabelKeyImg = new QLabel(m_pWarningContainer);
    m_pLabelKeyImg->setObjectName("m_pLabelKeyImg");
    m_pLabelKeyImg->setFixedSize(12, 24);
    m_pTextWarning = new QLabel(m_pWarningContainer);
    m_pTextWarning->setObjectName("m_pTextWarning");
    m_pTextWarning->setWordWrap(true);
    m_pWarningLayout->addWidget(m_pLabelKeyImg);
    m_pWarningLayout->addWidget(m_pTextWarning);
    m_pMainLayout->addWidget(m_pScrollArea, 0);
    m_pMainLayout->addWidget(m_pWarningContainer, 0);
    m_pButtonGroup = new QButtonGroup();
}

bool CGetDecryptKeyDlg::InitBkgs()
{
    CustomDialog::InitBkgs();
    m_pBtnMinimize->setVisible(false);
    m_pBtnMaximize->setVisible(false);
    return true;
}

bool CGetDecryptKeyDlg::ConnectSignals()
{
    CustomDialog::ConnectSignals();
    return connect(m_pButtonGroup, &QButtonGroup::buttonClicked, this,
                   &CGetDecryptKeyDlg::On_BtnApplyAllPressed);
}

void CGetDecryptKeyDlg::RetranslateUi()
{
    ReTranslateUI(this);
    SetTitleText(dialogs::Text("IDS_MainWnd_SetSecret", "Set Secret"));
    m_pTextWarning->setText(dialogs::Text(
        "IDS_MainWnd_GetDecryptKeyWarning",
        "Please enter the correct key of the file. If the file failed to play, contact the "
        "provider of the video to get the correct key and try again."));
    const QString applyAll = dialogs::Text("IDS_MainWnd_ApplyToAll", "Apply to all");
    for (const FileKeyRow& row : m_vecKeyRows)
        row.pBtnApplyAll->setText(applyAll);
}

void CGetDecryptKeyDlg::SetFileKeyMap(const std::map<QString, QString>& fileKeys)
{
    m_mapFileKey = fileKeys;
    BuildRows();
}

void CGetDecryptKeyDlg::GetFileKeyMap(std::map<QString, QString>& fileKeys) const
{
    fileKeys = m_mapFileKey;
}

void CGetDecryptKeyDlg::ClearRows()
{
    for (FileKeyRow& row : m_vecKeyRows) {
        delete row.pLabelName;
        delete row.pEditKey;
        delete row.pBtnApplyAll;
    }
    m_vecKeyRows.clear();
}

// Places the rows by hand, without a layout. They are not shown explicitly, and Qt does not
// display a child added to a visible parent by itself, so they have to exist before the dialog is
// shown. An empty map returns early because the code after the loop needs a first row.
void CGetDecryptKeyDlg::BuildRows()
{
    if (!m_pItemsContainer || !m_pButtonGroup || m_mapFileKey.empty())
        return;
    ClearRows();
    const QString applyAll = dialogs::Text("IDS_MainWnd_ApplyToAll", "Apply to all");
    for (const auto& entry : m_mapFileKey) {
        // The rows built so far give the position: the first three start at y = 25, 55 and 85.
        const int y = kRowPitch * static_cast<int>(m_vecKeyRows.size()) + kRowTop;
        FileKeyRow row;
        row.strPath = entry.first;
        row.pLabelName = new QLabel(m_pItemsContainer);
        row.pLabelName->setStyleSheet(m_strLabelStyle);
        const QString name = CPlayHelper::GetFileNameFormPath(entry.first);
        row.pLabelName->setText(name);
        row.pLabelName->setToolTip(name);
        row.pLabelName->setGeometry(20, y, 140, 22);
        // Keys stay masked and cannot be copied out through a context menu.
        row.pEditKey = new QLineEditEx(m_pItemsContainer);
        row.pEditKey->setEchoMode(QLineEdit::Password);
        row.pEditKey->setContextMenuPolicy(Qt::NoContextMenu);
        row.pEditKey->setFocusPolicy(Qt::StrongFocus);
        row.pEditKey->setStyleSheet(m_strEditStyle);
        row.pEditKey->setGeometry(165, y, 130, 22);
        row.pBtnApplyAll = new QPushButton(applyAll, m_pItemsContainer);
        row.pBtnApplyAll->setFocusPolicy(Qt::NoFocus);
        row.pBtnApplyAll->setStyleSheet(m_strButtonStyle);
        row.pBtnApplyAll->adjustSize();
        row.pBtnApplyAll->move(305, y);
        m_pButtonGroup->addButton(row.pBtnApplyAll);
        m_vecKeyRows.push_back(row);
    }
    const int rows = static_cast<int>(m_vecKeyRows.size());
    // Wide enough for the button's caption in the current font.
    const int width = std::max(370, m_vecKeyRows.front().pBtnApplyAll->geometry().right() + 5);
    // Three rows give a height of 130, and the last one ends at 85 + 22 = 107. A button 80 pixels
    // wide at x = 305 has its right edge at 384, which makes the width 389 instead of 370.
    m_pItemsContainer->resize(width, kRowPitch * rows + 40);
    // A single file has no other row to copy its key to, so the field takes the button's room: 165
    // + 200 = 365 still fits the minimum width.
    if (rows == 1) {
        m_vecKeyRows.front().pBtnApplyAll->setVisible(false);
        m_vecKeyRows.front().pEditKey->resize(200, 22);
    }
    m_vecKeyRows.front().pEditKey->setFocus();
}

void CGetDecryptKeyDlg::On_BtnApplyAllPressed(QAbstractButton* button)
{
    for (const FileKeyRow& source : m_vecKeyRows) {
        if (source.pBtnApplyAll != button)
            continue;
        // An empty field is copied like any other and so clears the other rows.
        const QString key = source.pEditKey->text();
        for (const FileKeyRow& row : m_vecKeyRows)
            row.pEditKey->setText(key);
        return;
    }
}

bool CGetDecryptKeyDlg::On_OK()
{
    // The keys gather in a local map, so a refusal at any row leaves m_mapFileKey as it was and
    // the typed text in the fields.
    std::map<QString, QString> typed;
    for (const FileKeyRow& row : m_vecKeyRows) {
        const QString key = row.pEditKey->text();
        if (key.isEmpty()) {
            dialogs::ShowRefusal(parentWidget(), "IDS_MainWnd_KeyCannotBlank",
                                 "The key cannot be empty!");
            return false;
        }
        // The limit counts bytes, not characters: 16 ASCII letters pass, while 6 characters of
        // three bytes each make 18 and are refused.
        if (key.toUtf8().size() > kMaxKeyBytes) {
            dialogs::ShowRefusal(parentWidget(), "IDS_MainWnd_KeyTooLong",
                                 "The key length exceeds the limit!");
            return false;
        }
        typed[row.strPath] = key;
    }
    m_mapFileKey = std::move(typed);
    return CustomDialog::On_OK();
}

void CGetDecryptKeyDlg::UpdateSkin()
{
    CustomDialog::UpdateSkin();
    SkinManager* skin = SkinManager::GetInstance();
    // If the style sheet cannot be applied, the stored strings keep their earlier values.
    if (!dialogs::ApplySkinStyleSheet(this, kSkinGroup))
        return;
    m_strLabelStyle = skin->GetResStyleSheet(kSkinGroup, 0);
    m_strEditStyle = skin->GetResStyleSheet(kSkinGroup, 1);
    m_strButtonStyle = skin->GetResStyleSheet(kSkinGroup, 2);
}
