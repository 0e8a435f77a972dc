/*
 * Builds the idle page by hand and turns its clicks into signals. Init joins the skin manager,
 * makes the children, sets their texts and connects the buttons. The drop-down menu is a hidden
 * child that ShowOpenMenu places under the open button; choosing an entry, pressing on the page,
 * leaving it or resizing it hides the menu again. The positions of the labels and the centre
 * picture are worked out afresh on each resize.
 */
#include "StartPageWnd.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "CLanguageParser.h"
#include "SkinManager.h"
#include "SkinStyleSheet.h"

namespace {

constexpr int kSkinGroupStartPage = 5;
constexpr QSize kLeftTopSize(148, 44);
constexpr QSize kRightTopSize(202, 44);
constexpr QSize kCenterSize(520, 328);
constexpr QRect kOpenFileRect(171, 268, 171, 38);
// The arrow begins at 171 + 171 = 342, flush with the right edge of the open button.
constexpr QRect kDropArrowRect(342, 268, 33, 38);
constexpr int kMenuEntryHeight = 32;

// Hands back the same pointer with its own type, so a widget can be made, named and stored in one
// expression.
template <typename Widget>
Widget* Named(Widget* w, const char* name)
{
    w->setObjectName(name);
    return w;
}

QPushButton* UnfocusedButton(QWidget* parent, const char* name)
{
    auto* b = Named(new QPushButton(parent), name);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

StartPageWnd::StartPageWnd(QWidget* parent) : QFrame(parent) {}

StartPageWnd::~StartPageWnd()
{
    // The children go with the frame; the page leaves the skin manager before that.
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(this);
}

bool StartPageWnd::Init()
{
    SkinManager* skin = SkinManager::GetInstance();
    if (skin == nullptr)
        return false;
    skin->AddObserver(this);
    SetupUi();
    RetranslateUi();
    // Call Init once: SetupUi skips children that exist, but these connections would be added
    // again and one click would emit twice. The open button goes straight to its signal, while the
    // two menu entries pass through slots that close the menu first.
    connect(m_pBtnOpenFile, &QPushButton::clicked, this, &StartPageWnd::Sig_OpenFiles);
    connect(m_pBtnDropMenu, &QPushButton::clicked, this, &StartPageWnd::On_ShowOpenMenu);
    connect(m_pBtnOpenFolder, &QPushButton::clicked, this, &StartPageWnd::On_OpenFolder);
    connect(m_pBtnOpenStream, &QPushButton::clicked, this, &StartPageWnd::On_OpenURL);
    return true;
}

void StartPageWnd::SetupUi()
{
    // The skin paints the page's own opaque background by this name; without it the last picture
    // of the play window shows through.
    if (objectName().isEmpty())
        setObjectName("StartPageWnd");
    if (m_pLabelLeftTop == nullptr) {
        m_pLabelLeftTop = Named(new QLabel(this), "m_pLabelLeftTop");
        m_pLabelLeftTop->setFixedSize(kLeftTopSize);
    }
    if (m_pLabelRightTop == nullptr) {
        m_pLabelRightTop = Named(new QLabel(this), "m_pLabelRightTop");
        m_pLabelRightTop->setFixedSize(kRightTopSize);
    }
    if (m_pCenterImgContainer == nullptr) {
        m_pCenterImgContainer = Named(new QWidget(this), "m_pCenterImgContainer");
        m_pCenterImgContainer->setMinimumSize(kCenterSize);
        m_pCenterImgContainer->setMaximumSize(kCenterSize);
        m_pCenterImgContainer->resize(kCenterSize);
    }
    if (m_pBtnOpenFile == nullptr) {
        m_pBtnOpenFile = UnfocusedButton(m_pCenterImgContainer, "m_pBtnOpenFile");
        m_pBtnOpenFile->setFixedSize(kOpenFileRect.size());
        m_pBtnOpenFile->move(kOpenFileRect.topLeft());
    }
    if (m_pBtnDropMenu == nullptr) {
        m_pBtnDropMenu = UnfocusedButton(m_pCenterImgContainer, "m_pBtnDropMenu");
        m_pBtnDropMenu->setGeometry(kDropArrowRect);
    }
    const int menuWidth = kOpenFileRect.width() + kDropArrowRect.width();
    if (m_pDropMenu == nullptr) {
        // The menu's parent is the page, not the centre container, which would clip it: the menu
        // starts at row 307 of the container and is 64 high, so it ends at 371, beyond the
        // container's 328.
        m_pDropMenu = new QWidget(this);
        m_pDropMenu->resize(menuWidth, 2 * kMenuEntryHeight);
        m_pDropMenu->hide();
    }
    if (m_pDropMenuLayout == nullptr) {
        m_pDropMenuLayout = new QVBoxLayout(m_pDropMenu);
        m_pDropMenuLayout->setContentsMargins(0, 0, 0, 0);
        m_pDropMenuLayout->setSpacing(0);
    }
    // The pairs hold the addresses of the members so that the loop can fill them in. Their order
    // is the order of the entries from top to bottom.
    for (auto [button, name] : {std::pair{&m_pBtnOpenFolder, "m_pBtnOpenFolder"},
                                std::pair{&m_pBtnOpenStream, "m_pBtnOpenStream"}}) {
        if (*button != nullptr)
            continue;
        *button = UnfocusedButton(m_pDropMenu, name);
        (*button)->setFixedSize(menuWidth, kMenuEntryHeight);
        m_pDropMenuLayout->addWidget(*button);
    }
}

void StartPageWnd::RetranslateUi()
{
    struct Text {
        QPushButton* button;
        const char* key;
        const char* english;
    };
    for (const Text& t : {Text{m_pBtnOpenFile, "IDS_Global_OpenFile", "Open File"},
                          Text{m_pBtnOpenFolder, "IDS_Global_OpenFolder", "Open Folder"},
                          Text{m_pBtnOpenStream, "IDS_Global_OpenURL", "Open URL"}}) {
        // This method is public and may run before SetupUi has made the buttons.
        if (t.button == nullptr)
            continue;
        QString text;
        CLanguageParser::FindString(t.key, text, t.english);
        t.button->setText(text);
    }
}

bool StartPageWnd::ShowOpenMenu(bool bShow)
{
    // The texts are looked up again on each call, so the menu opens in the language set at that
    // moment.
    RetranslateUi();
    if (!bShow) {
        if (m_pDropMenu == nullptr)
            return false;
        m_pDropMenu->hide();
        return true;
    }
    if (m_pBtnOpenFile == nullptr || m_pDropMenu == nullptr)
        return false;
    // The point lies one pixel below the open button's lower edge. It is mapped to the page
    // because the button's own position is relative to the centre container.
    m_pDropMenu->move(m_pBtnOpenFile->mapTo(this, QPoint(0, m_pBtnOpenFile->height() + 1)));
    m_pDropMenu->show();
    m_pDropMenu->raise();
    return true;
}

bool StartPageWnd::IsOpenMenuShown() const
{
    // isVisible is also false while the page itself is hidden, even if the menu was not closed.
    return m_pDropMenu != nullptr && m_pDropMenu->isVisible();
}

bool StartPageWnd::On_ShowOpenMenu()
{
    if (m_pBtnOpenFile == nullptr)
        return false;
    ShowOpenMenu(true);
    return true;
}

bool StartPageWnd::On_OpenFiles()
{
    ShowOpenMenu(false);
    emit Sig_OpenFiles();
    return true;
}

bool StartPageWnd::On_OpenFolder()
{
    ShowOpenMenu(false);
    emit Sig_OpenFolder();
    return true;
}

bool StartPageWnd::On_OpenURL()
{
    ShowOpenMenu(false);
    emit Sig_OpenURL();
    return true;
}

void StartPageWnd::mousePressEvent(QMouseEvent* event)
{
    ShowOpenMenu(false);
    // The event lives only as long as this handler runs, so a receiver must use it during the
    // emit, over a direct connection, and not keep the pointer.
    emit Sig_MousePressEvent(event);
}

// Qt sends no leave when the pointer moves onto a child, so going from the button to the menu
// keeps the menu open.
void StartPageWnd::leaveEvent(QEvent* /*event*/)
{
    ShowOpenMenu(false);
}

void StartPageWnd::resizeEvent(QResizeEvent* /*event*/)
{
    PlaceWidgets();
    // The menu's place was computed when it was shown and would no longer match the moved button,
    // so it is closed.
    ShowOpenMenu(false);
}

void StartPageWnd::PlaceWidgets()
{
    // A resize may come before SetupUi; there is nothing to place then.
    if (m_pLabelLeftTop == nullptr || m_pLabelRightTop == nullptr ||
        m_pCenterImgContainer == nullptr)
        return;
    m_pLabelLeftTop->move(0, 0);
    // On a page 1000 wide the label goes to 1000 - 202 - 1 = 797, which leaves one free column at
    // the right.
    m_pLabelRightTop->move(width() - m_pLabelRightTop->width() - 1, 0);
    // On a page 1000 wide the left edge is (1000 - 520) / 2 = 240. On one only 400 wide it is -60,
    // so the picture is cut equally on both sides.
    m_pCenterImgContainer->move((width() - m_pCenterImgContainer->width()) / 2,
                                (height() - m_pCenterImgContainer->height()) / 2);
}

void StartPageWnd::UpdateSkin()
{
    ApplySkinStyleSheet(this, kSkinGroupStartPage);
}
