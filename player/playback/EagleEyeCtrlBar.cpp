/*
 * Init builds the bar's widgets, and the slots turn clicks and slider moves into SigPTZBtn and
 * SigPTZAutoSpeed. A direction press emits its code at once and starts a timer whose id is kept in
 * m_nTimerIds under that code; timerEvent looks the id up and emits the code again until a release
 * or another press kills the timer. m_nSpeed, fed by the slider, sets the repeat interval, and
 * m_bAutoDown holds what the auto-scan button shows. RetranslateUi has no effect until Init has
 * succeeded.
 */
#include "EagleEyeCtrlBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "CCustomSlider.h"
#include "CLanguageParser.h"
#include "CSkinButton.h"
#include "PTZButtonCode.h"
#include "SkinManager.h"
#include "SkinStyleSheet.h"
#include "TextLabel.h"

namespace {

constexpr int kSkinGroupFisheyeBar = 41;
constexpr int kMaxHeight = 280;
constexpr int kDefaultSpeed = 50;
constexpr int kButtonSide = 48;
const char kShowPicture[] = ":Resources/ptz_show.png";
const char kHidePicture[] = ":Resources/ptz_hide.png";

// The order in which a repeat timer's id is looked up.
const int kRepeatOrder[] = {PTZ_LEFT_UP, PTZ_UP,        PTZ_RIGHT_UP, PTZ_LEFT,
                            PTZ_RIGHT,   PTZ_LEFT_DOWN, PTZ_DOWN,     PTZ_RIGHT_DOWN};

}  // namespace

EagleEyeCtrlBar::EagleEyeCtrlBar(QWidget* parent) : QWidget(parent) {}

EagleEyeCtrlBar::~EagleEyeCtrlBar()
{
    ReleaseUi();
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(this);
}

// A second call after success changes nothing. A failed call has released all it built, so a retry
// starts again from null pointers.
bool EagleEyeCtrlBar::Init()
{
    if (m_bInited)
        return true;
    if (!SetupUi()) {
        ReleaseUi();
        return false;
    }
    m_bInited = true;
    return true;
}

QPushButton* EagleEyeCtrlBar::MakeDirectionButton(const char* name)
{
    auto* button = new QPushButton();
    button->setObjectName(name);
    button->setFixedSize(kButtonSide, kButtonSide);
    return button;
}

QWidget* EagleEyeCtrlBar::MakePanel(const char* name)
{
    auto* panel = new QWidget();
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_StyledBackground);
    return panel;
}

bool EagleEyeCtrlBar::SetupUi()
{
    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pMainLayout->setSpacing(0);

    m_pWgtTitleBar = MakePanel("m_pWgtTitleBar");
    m_pTitleLayout = new QHBoxLayout(m_pWgtTitleBar);
    m_pTitleLayout->setContentsMargins(5, 0, 0, 0);
    m_pLblTitle = new TextLabel();
    m_pLblTitle->SetFontCfg(QColor(223, 224, 225, 255), "Arial", 14, false);
    m_pLblTitle->setFixedHeight(30);
    m_pBtnArrow = new CSkinButton();
    m_pBtnArrow->setText("arrow");
    m_pBtnArrow->setFixedSize(20, 20);
    m_pBtnArrow->SetBitmap(kShowPicture, false, false);
    m_pTitleLayout->addWidget(m_pLblTitle);
    m_pTitleLayout->addStretch();
    m_pTitleLayout->addWidget(m_pBtnArrow);

    m_pWgtCtrlBar = MakePanel("m_pWgtCtrlBar");
    m_pCtrlLayout = new QVBoxLayout(m_pWgtCtrlBar);
    m_pCtrlLayout->setContentsMargins(5, 0, 0, 0);
    m_pStackedWidget = new QStackedWidget();
    m_pPagePTZ = new QWidget();
    m_pPageLayout = new QVBoxLayout(m_pPagePTZ);
    m_pGridLayout = new QGridLayout();
    m_pGridLayout->setHorizontalSpacing(6);
    m_pGridLayout->setVerticalSpacing(6);
    m_pBtnLeftUp = MakeDirectionButton("PTZm_pBtnLeftUp");
    m_pBtnUp = MakeDirectionButton("PTZm_pBtnUp");
    m_pBtnRightUp = MakeDirectionButton("PTZm_pBtnRightUp");
    m_pBtnLeft = MakeDirectionButton("PTZm_pBtnLeft");
    m_pBtnAuto = MakeDirectionButton("PTZm_pBtnAuto");
    m_pBtnAuto->setFocusPolicy(Qt::NoFocus);
    // Checked stands for "shown pressed": the scan runs in the selected window.
    m_pBtnAuto->setCheckable(true);
    m_pBtnRight = MakeDirectionButton("PTZm_pBtnRight");
    m_pBtnLeftDown = MakeDirectionButton("PTZm_pBtnLeftDown");
    m_pBtnDown = MakeDirectionButton("PTZm_pBtnDown");
    m_pBtnRightDown = MakeDirectionButton("PTZm_pBtnRightDown");
    QPushButton* const grid[3][3] = {{m_pBtnLeftUp, m_pBtnUp, m_pBtnRightUp},
                                     {m_pBtnLeft, m_pBtnAuto, m_pBtnRight},
                                     {m_pBtnLeftDown, m_pBtnDown, m_pBtnRightDown}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m_pGridLayout->addWidget(grid[row][column], row, column);
    // Until now the grid belonged to no widget; this call gives it and its nine buttons to
    // m_pPagePTZ, so they are deleted with the control panel.
    m_pPageLayout->addLayout(m_pGridLayout);
    m_pSpeedLayout = new QHBoxLayout();
    m_pSpeedLayout->setContentsMargins(5, 0, 5, 0);
    m_pSpeedLayout->setSpacing(5);
    m_pSldAutoSpeed = new CCustomSlider();
    m_pSldAutoSpeed->setObjectName("PTZm_pSldAutoSpeed");
    m_pSldAutoSpeed->setOrientation(Qt::Horizontal);
    m_pSldAutoSpeed->setFixedWidth(180);
    m_pSldAutoSpeed->setRange(1, 100);
    // Set before ConnectSignals, so this first value reaches neither SigPTZAutoSpeed nor
    // On_SldChangeValue; m_nSpeed is given the same default by hand further down.
    m_pSldAutoSpeed->setValue(kDefaultSpeed);
    m_pSpeedLayout->addWidget(m_pSldAutoSpeed);
    m_pPageLayout->addLayout(m_pSpeedLayout);
    m_pStackedWidget->addWidget(m_pPagePTZ);
    m_pCtrlLayout->addWidget(m_pStackedWidget);

    m_pMainLayout->addWidget(m_pWgtTitleBar);
    m_pMainLayout->addWidget(m_pWgtCtrlBar);
    if (!ConnectSignals())
        return false;
    m_nSpeed = kDefaultSpeed;
    SkinManager* skin = SkinManager::GetInstance();
    if (skin == nullptr || !skin->AddObserver(this))
        return false;
    setMaximumHeight(kMaxHeight);
    return true;
}

bool EagleEyeCtrlBar::ConnectSignals()
{
    struct Direction {
        QPushButton* button;
        void (EagleEyeCtrlBar::*slot)();
    };
    const Direction directions[] = {
        {m_pBtnLeftUp, &EagleEyeCtrlBar::On_BtnPTZLeftUp},
        {m_pBtnUp, &EagleEyeCtrlBar::On_BtnPTZUp},
        {m_pBtnRightUp, &EagleEyeCtrlBar::On_BtnPTZRightUp},
        {m_pBtnLeft, &EagleEyeCtrlBar::On_BtnPTZLeft},
        {m_pBtnRight, &EagleEyeCtrlBar::On_BtnPTZRight},
        {m_pBtnLeftDown, &EagleEyeCtrlBar::On_BtnPTZLeftDown},
        {m_pBtnDown, &EagleEyeCtrlBar::On_BtnPTZDown},
        {m_pBtnRightDown, &EagleEyeCtrlBar::On_BtnPTZRightDown},
    };
    // The chain stops at the first connection that fails, and SetupUi then reports failure. Qt
    // runs slots in the order they were connected, so a directly connected receiver of
    // SigPTZAutoSpeed hears of a new speed before m_nSpeed holds it.
    bool connected =
        connect(m_pBtnArrow, &QPushButton::clicked, this, &EagleEyeCtrlBar::On_BtnArrow) &&
        connect(m_pBtnAuto, &QPushButton::clicked, this, &EagleEyeCtrlBar::On_BtnPTZAuto) &&
        connect(m_pSldAutoSpeed, &CCustomSlider::Sig_ChangeValue, this,
                &EagleEyeCtrlBar::SigPTZAutoSpeed) &&
        connect(m_pSldAutoSpeed, &CCustomSlider::Sig_ChangeValue, this,
                &EagleEyeCtrlBar::On_SldChangeValue);
    for (const Direction& direction : directions)
        connected = connected &&
                    connect(direction.button, &QPushButton::pressed, this, direction.slot) &&
                    connect(direction.button, &QPushButton::released, this,
                            &EagleEyeCtrlBar::On_BtnPTZRelease);
    return connected;
}

void EagleEyeCtrlBar::ReleaseUi()
{
    // Deleting the two panels deletes every widget and layout inside them.
    delete m_pWgtTitleBar;
    delete m_pWgtCtrlBar;
    // A layout does not delete the widgets it arranges, so the panels are deleted on their own.
    // This one must go too, or a later SetupUi could not install a new layout: Qt keeps just one
    // per widget.
    delete m_pMainLayout;
    m_pMainLayout = nullptr;
    m_pWgtTitleBar = nullptr;
    m_pTitleLayout = nullptr;
    m_pLblTitle = nullptr;
    m_pBtnArrow = nullptr;
    m_pWgtCtrlBar = nullptr;
    m_pCtrlLayout = nullptr;
    m_pStackedWidget = nullptr;
    m_pPagePTZ = nullptr;
    m_pPageLayout = nullptr;
    m_pGridLayout = nullptr;
    m_pBtnLeftUp = m_pBtnUp = m_pBtnRightUp = nullptr;
    m_pBtnLeft = m_pBtnAuto = m_pBtnRight = nullptr;
    m_pBtnLeftDown = m_pBtnDown = m_pBtnRightDown = nullptr;
    m_pSpeedLayout = nullptr;
    m_pSldAutoSpeed = nullptr;
}

void EagleEyeCtrlBar::RetranslateUi()
{
    if (!m_bInited)
        return;
    QString title;
    CLanguageParser::FindString("IDS_SRCtrlPanel_PTZControl", title, "PTZ Control");
    m_pLblTitle->setText(title);
    m_pLblTitle->setToolTip(title);
    UpdateSpeedToolTip();
}

// Needs the slider to exist, which both callers check first. With m_nSpeed at 50 and the default
// text the tip reads "Auto-Scan Speed: 50".
void EagleEyeCtrlBar::UpdateSpeedToolTip()
{
    QString text;
    CLanguageParser::FindString("IDS_SRCtrlPanel_RotateSpeed", text, "Auto-Scan Speed: ");
    m_pSldAutoSpeed->setToolTip(text + QString::number(m_nSpeed));
}

// Before Init there is no button, and only the flag changes. setChecked does not emit clicked, so
// a change made here sends no PTZ_AUTO.
void EagleEyeCtrlBar::ShowAutoDown(bool bDown)
{
    m_bAutoDown = bDown;
    if (m_pBtnAuto != nullptr)
        m_pBtnAuto->setChecked(bDown);
}

void EagleEyeCtrlBar::SetPTZAutoState(bool bOn)
{
    ShowAutoDown(bOn);
}

void EagleEyeCtrlBar::UpdateSkin()
{
    ApplySkinStyleSheet(this, kSkinGroupFisheyeBar);
}

// nCode indexes m_nTimerIds, so it must lie between 0 and kCodes - 1, that is 8. The step goes out
// before the timer starts, so a short tap still gives one step. The interval is taken from the
// speed at this moment: moving the slider affects only later presses.
void EagleEyeCtrlBar::PressDirection(int nCode)
{
    // The button is only shown released and no PTZ_AUTO is sent; FisheyeView::PTZControl stops a
    // running scan itself when it gets a direction.
    if (m_bAutoDown)
        ShowAutoDown(false);
    // Only the direction held now repeats: a tap's timer may not have fired yet.
    StopRepeats();
    emit SigPTZBtn(nCode);
    m_nTimerIds[nCode] = startTimer(PTZRepeatInterval(m_nSpeed));
}

void EagleEyeCtrlBar::On_BtnPTZLeftUp()
{
    PressDirection(PTZ_LEFT_UP);
}

void EagleEyeCtrlBar::On_BtnPTZUp()
{
    PressDirection(PTZ_UP);
}

void EagleEyeCtrlBar::On_BtnPTZRightUp()
{
    PressDirection(PTZ_RIGHT_UP);
}

void EagleEyeCtrlBar::On_BtnPTZLeft()
{
    PressDirection(PTZ_LEFT);
}

void EagleEyeCtrlBar::On_BtnPTZRight()
{
    PressDirection(PTZ_RIGHT);
}

void EagleEyeCtrlBar::On_BtnPTZLeftDown()
{
    PressDirection(PTZ_LEFT_DOWN);
}

void EagleEyeCtrlBar::On_BtnPTZDown()
{
    PressDirection(PTZ_DOWN);
}

void EagleEyeCtrlBar::On_BtnPTZRightDown()
{
    PressDirection(PTZ_RIGHT_DOWN);
}

void EagleEyeCtrlBar::On_BtnPTZAuto()
{
    // The click has already toggled the checkable button; setting it again from m_bAutoDown makes
    // the flag decide. The flag changes before the signal, so a receiver that calls
    // SetPTZAutoState during the emit has the last word.
    ShowAutoDown(!m_bAutoDown);
    emit SigPTZBtn(PTZ_AUTO);
}

void EagleEyeCtrlBar::On_BtnPTZRelease()
{
    StopRepeats();
}

void EagleEyeCtrlBar::StopRepeats()
{
    for (int& id : m_nTimerIds) {
        // An id of 0 marks a code without a timer, which is also what startTimer returns when it
        // fails.
        if (id != 0)
            killTimer(id);
        id = 0;
    }
}

void EagleEyeCtrlBar::On_SldChangeValue(int nValue)
{
    if (nValue < 1 || nValue > 100 || m_pSldAutoSpeed == nullptr)
        return;
    m_nSpeed = nValue;
    UpdateSpeedToolTip();
}

void EagleEyeCtrlBar::On_BtnArrow()
{
    // Both calls use the state before the click, so the flag flips last. With m_bExpanded false
    // the button gets kHidePicture and the panel becomes visible, then the flag turns true.
    m_pBtnArrow->SetBitmap(m_bExpanded ? kShowPicture : kHidePicture, false, false);
    m_pWgtCtrlBar->setVisible(!m_bExpanded);
    m_bExpanded = !m_bExpanded;
}

void EagleEyeCtrlBar::timerEvent(QTimerEvent* event)
{
    // A release or the next press has stopped every other timer.
    const int id = event->timerId();
    // Codes without a timer hold 0 and match no event, so only the direction whose timer fired is
    // emitted.
    for (int code : kRepeatOrder)
        if (m_nTimerIds[code] == id)
            emit SigPTZBtn(code);
}

void EagleEyeCtrlBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pWgtTitleBar == nullptr)
        return;
    // The title bar and the press are compared in screen coordinates, so the nesting of the
    // widgets does not matter. A left press that arrives here from the title works like the arrow
    // button.
    const QRect title(m_pWgtTitleBar->mapToGlobal(QPoint(0, 0)), m_pWgtTitleBar->size());
    if (title.contains(event->globalPosition().toPoint()))
        On_BtnArrow();
}
