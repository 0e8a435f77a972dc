/*
 * Builds a frameless popup with a title and four picture buttons, and turns each click into a
 * signal for the owner; nothing is started here. Init creates the widgets first, because
 * connecting and translating use their pointers untested, and begins following the skin last. Skin
 * updates then renew the style sheet, pictures and caption colour. When the popup loses the focus
 * it hides and reports that, which works only because the popup itself, not its buttons, holds the
 * focus.
 */
#include "CToolsMenu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

#include "CSkinButton.h"
#include "DialogSupport.h"
#include "SkinManager.h"

namespace {

constexpr int kSkinGroup = 17;

template <typename T>
T* Named(QWidget* parent, const char* name)
{
    auto* object = new T(parent);
    object->setObjectName(name);
    return object;
}

}  // namespace

// Only the hint is passed. QDialog adds the dialog window type itself, so the popup is a window of
// its own and not a widget embedded in the parent.
CToolsMenu::CToolsMenu(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint) {}

CToolsMenu::~CToolsMenu()
{
    // Ends the skin registration before the object goes, even if the owner did not call UnInit.
    UnInit();
}

bool CToolsMenu::Init()
{
    SetupUi(this);
    ConnectSignals();
    RetranslateUi(this);
    resize(270, 142);
    return dialogs::FollowSkin(this);
}

bool CToolsMenu::UnInit()
{
    return dialogs::StopFollowingSkin(this);
}

bool CToolsMenu::SetupUi(QWidget* popup)
{
    popup->setObjectName("CToolsMenu");
    m_pMainVLayout = new QVBoxLayout(popup);
    m_pMainVLayout->setSpacing(0);
    m_pMainVLayout->setContentsMargins(1, 1, 1, 1);
    m_pClientContainer = Named<QWidget>(popup, "m_pClientContainer");
    m_pClientVLayout = new QVBoxLayout(m_pClientContainer);
    m_pClientVLayout->setSpacing(0);
    m_pClientVLayout->setContentsMargins(1, 1, 1, 1);
    m_pTitleContainer = Named<QWidget>(m_pClientContainer, "m_pTitleContainer");
    m_pTitleContainer->setMinimumSize(0, 30);
    m_pTitleContainer->setMaximumSize(QWIDGETSIZE_MAX, 30);
    m_pTitleContainerHLayout = new QHBoxLayout(m_pTitleContainer);
    m_pTitleContainerHLayout->setSpacing(0);
    m_pTitleContainerHLayout->setContentsMargins(0, 0, 0, 0);
    m_pLabelTitle = Named<QLabel>(m_pTitleContainer, "m_pLabelTitle");
    m_pLabelTitle->setAlignment(Qt::AlignCenter);
    m_pTitleContainerHLayout->addWidget(m_pLabelTitle);
    m_pBtnsContainer = Named<QWidget>(m_pClientContainer, "m_pBtnsContainer");
    m_pBtnsContainerHLayout = new QHBoxLayout(m_pBtnsContainer);
    m_pBtnsContainerHLayout->setContentsMargins(12, 20, 12, 16);
    m_pBtnsContainerHLayout->setSpacing(1);
    m_pBtnCut = Named<CSkinButton>(m_pBtnsContainer, "m_pBtnCut");
    m_pBtnConvert = Named<CSkinButton>(m_pBtnsContainer, "m_pBtnConvert");
    m_pBtnMerge = Named<CSkinButton>(m_pBtnsContainer, "m_pBtnMerge");
    m_pBtnRvh = Named<CSkinButton>(m_pBtnsContainer, "m_pBtnRvh");
    // The order of this list is the order on screen from left to right.
    for (CSkinButton* button : {m_pBtnCut, m_pBtnConvert, m_pBtnMerge, m_pBtnRvh}) {
        // A button that took the focus on a click would take it from the popup, whose
        // focusOutEvent would hide it in the middle of the click.
        button->setFocusPolicy(Qt::NoFocus);
        // Four buttons, three gaps of 1 and side margins of 12, 1 and 1 need 320 + 3 + 28 = 351
        // pixels, so the layout sets the least width of the popup.
        button->setFixedSize(80, 70);
        m_pBtnsContainerHLayout->addWidget(button);
    }
    m_pClientVLayout->addWidget(m_pTitleContainer);
    m_pClientVLayout->addWidget(m_pBtnsContainer);
    m_pMainVLayout->addWidget(m_pClientContainer);
    setFocusPolicy(Qt::ClickFocus);
    return true;
}

bool CToolsMenu::ConnectSignals()
{
    // Each connection converts to bool, so a failed one ends the chain and the later buttons stay
    // unconnected.
    return connect(m_pBtnConvert, &QPushButton::clicked, this,
                   &CToolsMenu::On_ShowFileConvertDlg) &&
           connect(m_pBtnMerge, &QPushButton::clicked, this, &CToolsMenu::On_ShowFusendoDlg) &&
           connect(m_pBtnCut, &QPushButton::clicked, this, &CToolsMenu::On_ShowTrimovaDlg) &&
           connect(m_pBtnRvh, &QPushButton::clicked, this, &CToolsMenu::On_ShowRvhDlg);
}

void CToolsMenu::RetranslateUi(QWidget* /*popup*/)
{
    const QFont font = dialogs::CaptionFont(10);
    m_pLabelTitle->setText(dialogs::Text("IDS_Global_ToolBox", "Toolbox"));
    const std::pair<CSkinButton*, QString> captions[] = {
        {m_pBtnConvert, dialogs::Text("IDS_Global_Convert", "Convert")},
        {m_pBtnMerge, dialogs::Text("IDS_Global_Merge", "Merge")},
        {m_pBtnRvh, dialogs::Text("IDS_GLOBE_RVH", "Streaming")},
        {m_pBtnCut, dialogs::Text("IDS_Global_Cut", "Clip")},
    };
    for (const auto& [button, text] : captions) {
        button->SetToolTipText(text);
        // Moves only the top edge: an 80 x 70 button gets its caption in the lowest 21 pixels,
        // below the picture.
        button->SetCustomText(text, button->rect().adjusted(0, 49, 0, 0), font);
    }
}

void CToolsMenu::On_ShowFileConvertDlg()
{
    emit Sig_ShowFileConvertDlg(false);
}

void CToolsMenu::On_ShowFusendoDlg()
{
    emit Sig_ShowFusendoDlg(false);
}

void CToolsMenu::On_ShowTrimovaDlg()
{
    emit Sig_ShowTrimovaDlg(false);
}

void CToolsMenu::On_ShowRvhDlg()
{
    emit Sig_ShowRvhDlg(false);
}

void CToolsMenu::focusOutEvent(QFocusEvent* /*event*/)
{
    // Hidden before the signal, so directly connected slots already find the popup invisible.
    hide();
    emit Sig_focusOutEvent();
}

void CToolsMenu::paintEvent(QPaintEvent* /*event*/)
{
    // Drawing the widget primitive through the style lets a style sheet's background and border
    // appear. The base class paint is not called.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CToolsMenu::UpdateSkin()
{
    if (!dialogs::ApplySkinStyleSheet(this, kSkinGroup))
        return;
    m_clrText = SkinManager::GetInstance()->GetResColor(kSkinGroup, 12);
    m_strSkinPics = dialogs::ReadPopupPictures(kSkinGroup);
    // Without buttons, the colour and pictures are only stored.
    if (!m_pBtnCut)
        return;
    // The skin orders the pictures clip, merge, convert, streaming.
    dialogs::SkinPictureButtons({m_pBtnCut, m_pBtnMerge, m_pBtnConvert, m_pBtnRvh},
                                m_strSkinPics.data(), m_clrText, m_clrText);
}
