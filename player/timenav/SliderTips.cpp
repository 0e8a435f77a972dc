/*
 * Shows one centred label on a skin pixmap in a translucent, frameless dialog. Init builds the
 * label and registers for skin changes; UpdateSkin loads the pixmap that paintEvent draws, and the
 * destructor unregisters.
 */
#include "SliderTips.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "SkinManager.h"
#include "SkinStyleSheet.h"

namespace {

constexpr int kSkinGroupTip = 37;

}  // namespace

SliderTips::SliderTips(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    // Showing the tip must not take activation from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

SliderTips::~SliderTips()
{
    UnInit();
}

bool SliderTips::Init()
{
    if (!SetupUi())
        return false;
    RetranslateUi();
    setAttribute(Qt::WA_TranslucentBackground);
    resize(140, 36);
    SkinManager* skin = SkinManager::GetInstance();
    if (skin == nullptr)
        return false;
    // A repeated Init can't clear the flag, even if AddObserver returns false then, so UnInit
    // still removes the observer.
    m_bRegistered = skin->AddObserver(this) || m_bRegistered;
    return true;
}

void SliderTips::UnInit()
{
    if (SkinManager* skin = SkinManager::PeekInstance(); skin != nullptr && m_bRegistered)
        skin->DelObserver(this);
    m_bRegistered = false;
}

bool SliderTips::SetupUi()
{
    if (verticalLayout == nullptr) {
        verticalLayout = new QVBoxLayout(this);
        verticalLayout->setObjectName("verticalLayout");
        verticalLayout->setSpacing(0);
        // The uneven margins leave the label 132 by 20 pixels of the 140 by 36 tip, above its
        // centre.
        verticalLayout->setContentsMargins(3, 3, 5, 13);
    }
    if (m_pLabelText == nullptr) {
        m_pLabelText = new QLabel(this);
        m_pLabelText->setObjectName("m_pLabelText");
        m_pLabelText->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(m_pLabelText);
    }
    return true;
}

void SliderTips::SetTipText(const QString& text)
{
    if (m_pLabelText != nullptr)
        m_pLabelText->setText(text);
}

void SliderTips::RetranslateUi()
{
    // The tip has no fixed texts: its one text is the recorder time its owner sets.
}

void SliderTips::UpdateSkin()
{
    SkinManager* skin = ApplySkinStyleSheet(this, kSkinGroupTip);
    if (skin == nullptr)
        return;
    m_strBackgroundPath = skin->GetOtherResPath(kSkinGroupTip, 0);
    m_pixBackground.load(m_strBackgroundPath);
    update();
}

void SliderTips::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pixBackground);
}
