/*
 * Stacks a tab with two buttons, the ruler strip and the file bars, and moves a red line over the
 * lower two as the play position changes. SetSyncInfo shapes the window, loads the set and puts
 * the line at the start of the first range; SetCurPlayTime then follows playback through
 * ShowPlayPos. UpdateSkin stores the button styles and the mask image path, which
 * SetPlayPauseState and UpdateMask apply. Init must run before SetSyncInfo, because it creates the
 * red line.
 */
#include "SyncPlayProgressFullScreenDlg.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "CLanguageParser.h"
#include "SkinManager.h"
#include "SkinStyleSheet.h"
#include "SyncPlayHost.h"
#include "SyncRulerWidgets.h"

namespace {

constexpr int kSkinGroupFullScreen = 19;
constexpr int kPausedStyleIndex = 0;
constexpr int kPlayingStyleIndex = 1;
constexpr int kMaskImageIndex = 2;
// The title, ruler and bar area heights add up to this, 45 + 25 + 45 = 115, so they have to change
// together.
constexpr int kPanelHeight = 115;
constexpr int kTitleHeight = 45;
constexpr int kRulerHeight = 25;
constexpr int kBarAreaHeight = 45;
constexpr int kRowHeight = 23;
constexpr int kButtonSize = 26;
// Must equal the paused value that SyncPlayHost::GetPlayState returns.
constexpr int kPlayStatePaused = 2;

constexpr RulerGeometry kGeometry = {kRulerHeight, 10, 13, 20, kRowHeight, 2, 23, 3, 16};

}  // namespace

SyncPlayProgressFullScreenDlg::SyncPlayProgressFullScreenDlg(QWidget* parent)
    : SyncRulerPanel(parent, kGeometry)
{
}

SyncPlayProgressFullScreenDlg::~SyncPlayProgressFullScreenDlg()
{
    // The spacer is no widget, so no parent deletes it.
    if (horizontalLayout_3 != nullptr && m_pSpacer != nullptr) {
        // A box layout deletes the items it still holds, so the spacer has to leave it before
        // being deleted here, or it would be freed twice. The layout still exists at this point,
        // as child objects are destroyed later, in the base class.
        horizontalLayout_3->removeItem(m_pSpacer);
        delete m_pSpacer;
    }
}

bool SyncPlayProgressFullScreenDlg::SetMainWnd(SyncPlayHost* mainWnd)
{
    // Null is accepted and detaches the host; position updates and both buttons then return false.
    m_pMainWnd = mainWnd;
    return true;
}

bool SyncPlayProgressFullScreenDlg::Init()
{
    if (!SetupUi() || !ConnectSignals() || !RetranslateUi())
        return false;
    if (!RegisterSkin())
        return false;
    PrepareRowScrolling();
    if (m_pLabelPlayPosRedLine == nullptr) {
        m_pLabelPlayPosRedLine = new QLabel(this);
        m_pLabelPlayPosRedLine->setObjectName("m_pLabelPlayPosRedLine");
        m_pLabelPlayPosRedLine->setFixedSize(12, 70);
    }
    m_pLabelPlayPosRedLine->raise();
    m_pLabelPlayPosRedLine->show();
    // Does nothing without a host, so SetMainWnd has to come before Init if the button is to have
    // its style and tooltip from the start.
    SetPlayPauseState();
    QString tip;
    CLanguageParser::FindString("IDS_MainWnd_SyncPlayCancel", tip, "Cancel Synchronous Play");
    m_pBtnExitSync->setToolTip(tip);
    return true;
}

bool SyncPlayProgressFullScreenDlg::SetupUi()
{
    if (verticalLayout != nullptr)
        return true;
    setFixedHeight(kPanelHeight);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    m_pTitleBarContainer = new QWidget(this);
    m_pTitleBarContainer->setObjectName("m_pTitleBarContainer");
    m_pTitleBarContainer->setFixedHeight(kTitleHeight);
    horizontalLayout = new QHBoxLayout(m_pTitleBarContainer);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 5);
    m_pBtnsContainer = new QWidget(m_pTitleBarContainer);
    m_pBtnsContainer->setObjectName("m_pBtnsContainer");
    m_pBtnsContainer->setFixedSize(142, 40);
    horizontalLayout_3 = new QHBoxLayout(m_pBtnsContainer);
    horizontalLayout_3->setObjectName("horizontalLayout_3");
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(38, 0, 7, 0);
    m_pBtnPlayPause = new QPushButton(m_pBtnsContainer);
    m_pBtnPlayPause->setObjectName("m_pBtnPlayPause");
    m_pBtnPlayPause->setFixedSize(kButtonSize, kButtonSize);
    m_pBtnPlayPause->setFocusPolicy(Qt::NoFocus);
    // Between the margins 142 - 38 - 7 = 97 pixels remain; the two buttons take 52, and the
    // expanding spacer fills the other 45 and pushes them to the ends.
    m_pSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_pBtnExitSync = new QPushButton(m_pBtnsContainer);
    m_pBtnExitSync->setObjectName("m_pBtnExitSync");
    m_pBtnExitSync->setFixedSize(kButtonSize, kButtonSize);
    m_pBtnExitSync->setFocusPolicy(Qt::NoFocus);
    horizontalLayout_3->addWidget(m_pBtnPlayPause);
    horizontalLayout_3->addItem(m_pSpacer);
    horizontalLayout_3->addWidget(m_pBtnExitSync);
    horizontalLayout->addWidget(m_pBtnsContainer);
    verticalLayout->addWidget(m_pTitleBarContainer);

    CreateRulerWidgets(kRulerHeight, false);
    verticalLayout->addWidget(m_strip.pContainer);
    m_pScrollAreaTimes->setFixedHeight(kBarAreaHeight);
    verticalLayout->addWidget(m_pScrollAreaTimes);
    return true;
}

bool SyncPlayProgressFullScreenDlg::ConnectSignals()
{
    QScrollBar* vertical = BarsVScrollBar();
    // The horizontal bar must exist as well, though no slot is connected to it here.
    if (vertical == nullptr || BarsHScrollBar() == nullptr)
        return false;
    connect(vertical, &QScrollBar::valueChanged, this,
            &SyncPlayProgressFullScreenDlg::On_VScrollBarValueChange);
    connect(vertical, &QScrollBar::sliderReleased, this,
            &SyncPlayProgressFullScreenDlg::On_VScrollBarSliderRelease);
    connect(m_pBtnPlayPause, &QPushButton::clicked, this,
            &SyncPlayProgressFullScreenDlg::On_PlayOrPause);
    connect(m_pBtnExitSync, &QPushButton::clicked, this,
            &SyncPlayProgressFullScreenDlg::On_ExitSyncPlay);
    return true;
}

bool SyncPlayProgressFullScreenDlg::SetSyncInfo(const std::vector<SyncRulerFile>* files,
                                                const FILE_INFO_SYNC* first,
                                                const FILE_INFO_SYNC* second)
{
    if (first == nullptr || second == nullptr || m_pLabelPlayPosRedLine == nullptr)
        return false;
    // Runs before the set is checked, so the window shape is current even when the set is refused.
    UpdateMask();
    if (!TakeSyncSet(files, *first, *second))
        return false;
    BuildRulerScales(m_ruler.DayCount());
    DrawTimeRuler();
    m_pLabelPlayPosRedLine->show();
    SetCurPlayTime(&first->stBeginTime);
    return true;
}

bool SyncPlayProgressFullScreenDlg::ResetSyncInfo()
{
    if (m_pLabelPlayPosRedLine == nullptr)
        return false;
    ResetRuler();
    m_pLabelPlayPosRedLine->hide();
    return true;
}

bool SyncPlayProgressFullScreenDlg::SetCurPlayTime(const KNTR4_SYSTEM_TIME* time)
{
    if (m_pMainWnd == nullptr || time == nullptr)
        return false;
    m_stCurPlayTime = *time;
    // The result is dropped: true means that the time was stored, even if the line could not be
    // placed.
    ShowPlayPos(&m_stCurPlayTime);
    return true;
}

bool SyncPlayProgressFullScreenDlg::ShowPlayPos(const KNTR4_SYSTEM_TIME* time)
{
    int rel = 0;
    // With no zoom on this panel there is no pending recentring, hence the constant false.
    if (!ScrollToTime(time, false, &rel))
        return false;
    // The line starts right under the title row, and its 70 pixels reach the bottom edge: 45 + 70
    // = 115.
    m_pLabelPlayPosRedLine->move(LeftIn(m_strip.pArea, this) + rel - 4, kTitleHeight);
    m_pLabelPlayPosRedLine->update();
    return true;
}

bool SyncPlayProgressFullScreenDlg::On_VScrollBarValueChange(int value)
{
    QScrollBar* bar = BarsVScrollBar();
    // Only checks the range; this panel has no file-name labels that would have to follow the
    // rows.
    return bar != nullptr && value >= bar->minimum() && value <= bar->maximum();
}

void SyncPlayProgressFullScreenDlg::SetPlayPauseState()
{
    if (m_pMainWnd == nullptr || m_pBtnPlayPause == nullptr)
        return;
    QString tip;
    if (m_pMainWnd->GetPlayState() == kPlayStatePaused) {
        m_pBtnPlayPause->setStyleSheet(m_strPausedStyle);
        CLanguageParser::FindString("IDS_Global_Pause", tip, "Pause");
    } else {
        // Every state other than paused ends up here, including stopped and nothing open.
        m_pBtnPlayPause->setStyleSheet(m_strPlayingStyle);
        CLanguageParser::FindString("IDS_Global_Play", tip, "Play");
    }
    m_pBtnPlayPause->setToolTip(tip);
}

bool SyncPlayProgressFullScreenDlg::On_PlayOrPause()
{
    if (m_pMainWnd == nullptr || m_pBtnPlayPause == nullptr)
        return false;
    m_pMainWnd->On_PlayOrPause();
    // The state is read back from the host instead of being flipped here, so the button follows
    // what the host reports even when the toggle had no effect.
    SetPlayPauseState();
    return true;
}

bool SyncPlayProgressFullScreenDlg::On_ExitSyncPlay()
{
    if (m_pMainWnd == nullptr)
        return false;
    // The panel only announces the wish; ending playback is up to whoever receives the signal.
    // Outside synchronized playback the click does nothing and still returns true.
    if (m_pMainWnd->IsSyncPlay())
        emit Sig_CancelSyncPlay();
    return true;
}

bool SyncPlayProgressFullScreenDlg::UpdateMask()
{
    if (m_pTitleBarContainer == nullptr || width() <= 0 || height() <= 0)
        return false;
    // If the image can't be loaded, nothing is drawn for the tab and the whole title row is cut
    // from the window.
    const QPixmap tab(m_strMaskPath);
    QPixmap shape(size());
    // The mask is taken from the alpha channel: pixels left transparent are cut away, and the
    // opaque white area below the title stays.
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    const int titleHeight = m_pTitleBarContainer->height();
    painter.fillRect(QRect(0, titleHeight, width(), height() - titleHeight),
                     QColor(255, 255, 255, 255));
    // Centres the tab: in a window 1920 wide, an image 142 wide starts at 960 - 71 = 889.
    painter.drawPixmap(width() / 2 - tab.width() / 2, 0, tab);
    // Painting has to be finished before the pixmap is read for its mask.
    painter.end();
    setMask(shape.mask());
    return true;
}

void SyncPlayProgressFullScreenDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FollowViewport();
    SetCurPlayTime(&m_stCurPlayTime);
    // The mask is built for one exact window size, so each resize needs a new one.
    UpdateMask();
}

void SyncPlayProgressFullScreenDlg::UpdateSkin()
{
    SkinManager* skin = ApplySkinStyleSheet(this, kSkinGroupFullScreen);
    if (skin == nullptr)
        return;
    // The styles and the path are only stored here; they take effect at the next SetPlayPauseState
    // and UpdateMask.
    m_strPausedStyle = skin->GetResStyleSheet(kSkinGroupFullScreen, kPausedStyleIndex);
    m_strPlayingStyle = skin->GetResStyleSheet(kSkinGroupFullScreen, kPlayingStyleIndex);
    m_strMaskPath = skin->GetOtherResPath(kSkinGroupFullScreen, kMaskImageIndex);
    ReadRulerSkin(*skin);
    DrawTimeRuler();
}
