/*
 * Offers four window layouts as picture buttons and reports the chosen window count through a
 * signal. The button pointers, kCounts and the text tables share one order, so the same index
 * stands for the same layout in each of them; a change to one has to be made in all. Clicks travel
 * from the button group to On_ChangePlayWndNum, while SetCurPlayWndNum marks the current layout
 * from outside.
 */
#include "CPlayWndLayoutMenu.h"

#include <QButtonGroup>
#include <QHBoxLayout>

#include "CSkinButton.h"
#include "DialogSupport.h"
#include "SkinManager.h"

namespace {

constexpr int kCaptionHeight = 8;
constexpr int kSkinGroup = 16;
constexpr int kCounts[] = {1, 4, 9, 16};

}  // namespace

CPlayWndLayoutMenu::CPlayWndLayoutMenu(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint)
{
}

CPlayWndLayoutMenu::~CPlayWndLayoutMenu()
{
    UnInit();
}

bool CPlayWndLayoutMenu::Init()
{
    SetupUi(this);
    ConnectSignals();
    RetranslateUi(this);
    // The contents set this size. Across, four buttons of 26, three gaps of 24, side margins of 15
    // and 16 and the 1 pixel border need 209; down, 33 + 15 + 12 + 2 gives 62.
    resize(210, 62);
    return dialogs::FollowSkin(this);
}

bool CPlayWndLayoutMenu::UnInit()
{
    return dialogs::StopFollowingSkin(this);
}

bool CPlayWndLayoutMenu::SetupUi(QWidget* popup)
{
    popup->setObjectName("CPlayWndLayoutMenu");
    m_pMainHLayout = new QHBoxLayout(popup);
    m_pMainHLayout->setObjectName("m_pMainHLayout");
    m_pMainHLayout->setSpacing(0);
    m_pMainHLayout->setContentsMargins(1, 1, 1, 1);
    m_pClientContainer = new QWidget(popup);
    m_pClientContainer->setObjectName("m_pClientContainer");
    m_pClientHLayout = new QHBoxLayout(m_pClientContainer);
    m_pClientHLayout->setObjectName("m_pClientHLayout");
    m_pClientHLayout->setSpacing(24);
    m_pClientHLayout->setContentsMargins(15, 15, 16, 12);
    m_pBtnGroup = new QButtonGroup(this);
    CSkinButton** members[] = {&m_pBtn1Wnd, &m_pBtn4Wnd, &m_pBtn9Wnd, &m_pBtn16Wnd};
    const char* names[] = {"m_pBtn1Wnd", "m_pBtn4Wnd", "m_pBtn9Wnd", "m_pBtn16Wnd"};
    for (int k = 0; k < 4; ++k) {
        auto* button = new CSkinButton(m_pClientContainer);
        button->setObjectName(names[k]);
        // A button that took the focus on a click would take it from the popup, and focusOutEvent
        // would hide the popup before the click was complete.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(26, 33);
        m_pClientHLayout->addWidget(button);
        m_pBtnGroup->addButton(button);
        *members[k] = button;
    }
    m_pMainHLayout->addWidget(m_pClientContainer);
    return true;
}

bool CPlayWndLayoutMenu::ConnectSignals()
{
    return connect(m_pBtnGroup, &QButtonGroup::buttonClicked, this,
                   &CPlayWndLayoutMenu::On_ChangePlayWndNum);
}

std::vector<CSkinButton*> CPlayWndLayoutMenu::Buttons() const
{
    return {m_pBtn1Wnd, m_pBtn4Wnd, m_pBtn9Wnd, m_pBtn16Wnd};
}

void CPlayWndLayoutMenu::RetranslateUi(QWidget* /*popup*/)
{
    // The caption has the 8 pixels under the picture: a font of that pixel height fits there
    // whatever the screen's resolution.
    QFont font = dialogs::CaptionFont(8);
    font.setPixelSize(kCaptionHeight);
    const char* keys[] = {"IDS_PlayWnd_1PlayWnd", "IDS_PlayWnd_4PlayWnd", "IDS_PlayWnd_9PlayWnd",
                          "IDS_PlayWnd_16PlayWnd"};
    const char* defaults[] = {"1 window", "4 window", "9 window", "16 window"};
    const char* captions[] = {"1x1", "2x2", "3x3", "4x4"};
    const std::vector<CSkinButton*> buttons = Buttons();
    for (int k = 0; k < 4; ++k) {
        buttons[k]->SetToolTipText(dialogs::Text(keys[k], defaults[k]));
        // SetupUi has fixed the buttons at 26 by 33, so the caption's rectangle starts at y = 33 -
        // 8 - 1 = 24 and reaches the bottom edge.
        const QRect button = buttons[k]->rect();
        buttons[k]->SetCustomText(
            captions[k], button.adjusted(0, button.height() - kCaptionHeight - 1, 0, 0), font);
    }
}

bool CPlayWndLayoutMenu::SetCurPlayWndNum(int count)
{
    // The buttons must exist, so Init has to come first. All marks are cleared before one is set:
    // a count of 9 selects the third button, a count of 5 leaves none selected.
    const std::vector<CSkinButton*> buttons = Buttons();
    for (int k = 0; k < 4; ++k)
        buttons[k]->SetSelected(false);
    for (int k = 0; k < 4; ++k)
        if (kCounts[k] == count)
            buttons[k]->SetSelected(true);
    return true;
}

// Only translates the button into its count; it neither moves the selection nor hides the popup
// itself.
void CPlayWndLayoutMenu::On_ChangePlayWndNum(QAbstractButton* button)
{
    const std::vector<CSkinButton*> buttons = Buttons();
    for (int k = 0; k < 4; ++k)
        if (buttons[k] == button)
            emit Sig_ChangePlayWndNum(kCounts[k]);
}

void CPlayWndLayoutMenu::focusOutEvent(QFocusEvent* /*event*/)
{
    hide();
}

void CPlayWndLayoutMenu::UpdateSkin()
{
    if (!dialogs::ApplySkinStyleSheet(this, kSkinGroup))
        return;
    SkinManager* skin = SkinManager::GetInstance();
    m_clrText = skin->GetResColor(kSkinGroup, 12);
    m_clrTextHover = skin->GetResColor(kSkinGroup, 13);
    m_strSkinPics = dialogs::ReadPopupPictures(kSkinGroup);
    // The colours and pictures are stored even when the buttons do not exist yet. SetupUi creates
    // all four in one loop, so testing the first is enough.
    if (!m_pBtn1Wnd)
        return;
    dialogs::SkinPictureButtons(Buttons(), m_strSkinPics.data(), m_clrText, m_clrTextHover);
}
