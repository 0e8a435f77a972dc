/*
 * Builds the strip and keeps its style sheet and its window mask in step with the button.
 * UpdateSkin caches one sheet for each list state and then goes through SetPlaylistShown, so a new
 * skin and a new state set the picture by the same path. Showing, hiding and resizing all end in
 * UpdateInputRegion.
 */
#include "PlaylistCtrlBar.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>

#include "SkinManager.h"

PlaylistCtrlBar::PlaylistCtrlBar(QWidget* parent) : QWidget(parent)
{
    // Has to come first: the connection and the skin registration below both use the button it
    // creates.
    SetupUi();
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
    connect(m_pBtnShowOrHide, &QPushButton::clicked, this, &PlaylistCtrlBar::SigPlaylistShowOrHide);
    // Registering reads the skin at once and shows the list-shown picture.
    if (SkinManager* skin = SkinManager::GetInstance())
        m_bRegistered = skin->AddObserver(this);
    m_pBtnShowOrHide->hide();
}

PlaylistCtrlBar::~PlaylistCtrlBar()
{
    // Only a registration that succeeded is taken back.
    if (SkinManager* skin = SkinManager::PeekInstance(); skin != nullptr && m_bRegistered)
        skin->DelObserver(this);
}

void PlaylistCtrlBar::SetupUi()
{
    if (objectName().isEmpty())
        setObjectName("PlaylistCtrlBar");
    resize(100, 316);
    setMinimumSize(100, 0);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacerItem(new QSpacerItem(20, 127, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pBtnShowOrHide = new QPushButton(this);
    m_pBtnShowOrHide->setObjectName("m_pBtnShowOrHide");
    m_pBtnShowOrHide->setFixedSize(18, 57);
    m_pBtnShowOrHide->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_pBtnShowOrHide);
    layout->addSpacerItem(new QSpacerItem(20, 126, QSizePolicy::Minimum, QSizePolicy::Expanding));
    setWindowTitle(QCoreApplication::translate("PlaylistCtrlBar", "PlaylistCtrlBar"));
}

void PlaylistCtrlBar::SetPlaylistShown(bool shown)
{
    // Stored even when the sheet is still empty, so a later UpdateSkin can apply the right
    // picture.
    m_bListShown = shown;
    const QString& sheet = shown ? m_strShownSheet : m_strHiddenSheet;
    if (!sheet.isEmpty())
        m_pBtnShowOrHide->setStyleSheet(sheet);
}

void PlaylistCtrlBar::ShowButton()
{
    m_pBtnShowOrHide->show();
    UpdateInputRegion();
}

void PlaylistCtrlBar::HideButton()
{
    m_pBtnShowOrHide->hide();
    UpdateInputRegion();
}

void PlaylistCtrlBar::UpdateInputRegion()
{
    // Transparent pixels still take the pointer here, so the handle only takes it over its
    // button and the play area under the rest of the strip keeps its clicks.
    if (m_pBtnShowOrHide->isHidden()) {
        // One pixel rather than an empty region, because Qt takes an empty mask as no mask and the
        // whole strip would take the pointer again.
        setMask(QRegion(0, 0, 1, 1));
        return;
    }
    // A button just shown gets its place only when the layout runs, so this forces it before the
    // geometry is read.
    layout()->activate();
    setMask(QRegion(m_pBtnShowOrHide->geometry()));
}

void PlaylistCtrlBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateInputRegion();
}

void PlaylistCtrlBar::leaveEvent(QEvent* event)
{
    emit SigMouseLease(event);
}

void PlaylistCtrlBar::UpdateSkin()
{
    SkinManager* skin = SkinManager::PeekInstance();
    if (skin == nullptr)
        return;
    // A group without a path keeps the sheet it had.
    for (auto [group, sheet] : {std::pair{kSkinListHidden, &m_strHiddenSheet},
                                std::pair{kSkinListShown, &m_strShownSheet}}) {
        const QString path = skin->GetQssResPath(group);
        if (!path.isEmpty())
            *sheet = SkinManager::ReadQssFile(path);
    }
    SetPlaylistShown(m_bListShown);
}
