/*
 * Shows a fixed-size strip with a thumb picture and a two-part text for a layout of 4, 9 or 16
 * windows. UpdateSkin stores the paths of the skin's five pictures, and SetExpandMode loads the
 * two it needs from them, so the paths must be there before a mode is set. The chosen count stays
 * in m_nPlayWndNum, from which RetranslateUi picks the second text.
 */
#include "AutoExpandWnd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>

#include "DialogSupport.h"
#include "SkinManager.h"

namespace {

constexpr int kSkinGroup = 15;
// Slots in m_strPictures: the two backgrounds come first, and ThumbPicture returns 2 to 4 for the
// thumbs.
constexpr int kBackground = 0;
constexpr int kBackgroundOver = 1;

// The thumb picture of a window count, or -1 for a count the hint does not offer.
int ThumbPicture(int playWndNum)
{
    switch (playWndNum) {
        case 4:
            return 2;
        case 9:
            return 3;
        case 16:
            return 4;
        default:
            return -1;
    }
}

}  // namespace

AutoExpandWnd::AutoExpandWnd(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint) {}

AutoExpandWnd::~AutoExpandWnd()
{
    dialogs::StopFollowingSkin(this);
}

bool AutoExpandWnd::Init()
{
    // The labels have to exist before RetranslateUi writes to them.
    SetupUi();
    RetranslateUi();
    setObjectName("m_pAutoExpandWnd");
    return dialogs::FollowSkin(this);
}

void AutoExpandWnd::SetupUi()
{
    resize(494, 56);
    // Equal minimum and maximum sizes pin the strip at 494 by 56, whatever the size policy below
    // allows.
    setMinimumSize(494, 56);
    setMaximumSize(494, 56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pOuterLayout = new QHBoxLayout(this);
    m_pOuterLayout->setContentsMargins(0, 0, 0, 0);
    m_pLabelBackground = new QLabel(this);
    m_pLabelBackground->setObjectName("m_pLabelBackground");
    // The skin's pictures fill the strip and the thumb whatever size they were drawn at.
    m_pLabelBackground->setScaledContents(true);
    m_pOuterLayout->addWidget(m_pLabelBackground);
    horizontalLayout = new QHBoxLayout(m_pLabelBackground);
    horizontalLayout->setSpacing(10);
    // A margin of -1 leaves that side to the widget style; only left and right are set here.
    horizontalLayout->setContentsMargins(80, -1, 30, -1);
    m_pLabelThumb = new QLabel(m_pLabelBackground);
    m_pLabelThumb->setObjectName("m_pLabelThumb");
    m_pLabelThumb->setFixedSize(33, 33);
    m_pLabelThumb->setScaledContents(true);
    m_pLabelTextInfo1 = new QLabel(m_pLabelBackground);
    m_pLabelTextInfo1->setObjectName("m_pLabelTextInfo1");
    m_pLabelTextInfo2 = new QLabel(m_pLabelBackground);
    m_pLabelTextInfo2->setObjectName("m_pLabelTextInfo2");
    m_pLabelTextInfo2->setMinimumSize(80, 0);
    m_pLabelTextInfo2->setMaximumSize(80, QWIDGETSIZE_MAX);
    // Takes up the spare width, which keeps the thumb and both texts together on the left. The
    // layout owns it once it is added.
    m_pSpacer = new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addWidget(m_pLabelThumb);
    horizontalLayout->addWidget(m_pLabelTextInfo1);
    horizontalLayout->addWidget(m_pLabelTextInfo2);
    horizontalLayout->addItem(m_pSpacer);
}

void AutoExpandWnd::RetranslateUi()
{
    m_pLabelTextInfo1->setText(
        dialogs::Text("IDS_AutoExpandWnd_Info1", "Drag the file here, expand to"));
    // Before the first accepted SetExpandMode the count is 0, so no case applies and the second
    // text stays empty.
    switch (m_nPlayWndNum) {
        case 4:
            m_pLabelTextInfo2->setText(dialogs::Text("IDS_PlayWnd_4PlayWnd", "4-window"));
            break;
        case 9:
            m_pLabelTextInfo2->setText(dialogs::Text("IDS_PlayWnd_9PlayWnd", "9-window"));
            break;
        case 16:
            m_pLabelTextInfo2->setText(dialogs::Text("IDS_PlayWnd_16PlayWnd", "16-window"));
            break;
        default:
            break;
    }
}

bool AutoExpandWnd::SetExpandMode(int playWndNum, bool over)
{
    // The count is checked before anything is touched, which is what leaves the strip unchanged on
    // refusal.
    const int thumb = ThumbPicture(playWndNum);
    if (thumb < 0)
        return false;
    m_pLabelThumb->setPixmap(QPixmap(m_strPictures[thumb]));
    // Must be stored before RetranslateUi runs below, as that reads it to choose the text. For 9
    // windows the thumb is slot 3 and the text "9-window".
    m_nPlayWndNum = playWndNum;
    m_pLabelBackground->setPixmap(QPixmap(m_strPictures[over ? kBackgroundOver : kBackground]));
    setAttribute(Qt::WA_TranslucentBackground);
    RetranslateUi();
    return true;
}

void AutoExpandWnd::UpdateSkin()
{
    // If the style sheet cannot be applied, the earlier picture paths stay in use.
    if (!dialogs::ApplySkinStyleSheet(this, kSkinGroup))
        return;
    SkinManager* skin = SkinManager::GetInstance();
    // The slot index is also the picture's number within the skin group, so the constants above
    // must follow the skin's numbering.
    for (int i = 0; i < int(m_strPictures.size()); ++i)
        m_strPictures[i] = skin->GetOtherResPath(kSkinGroup, i);
}
