/*
 * Arranges the ruler, file names and zoom slider, and keeps a red line and a time label floating
 * over them at the play position. SetSyncInfo loads a set; after that SetCurPlayTime passes each
 * position to ShowPlayPos, which scrolls the ruler and moves both labels. A zoom change redraws at
 * once but leaves recentring to the next ShowPlayPos. During a drag, incoming positions are stored
 * without moving the line, and the release emits the seek signal. Init must come before
 * SetSyncInfo, because it creates the floating labels, and SetCurPlayTime needs a host from
 * SetMainWnd.
 */
#include "SyncPlayProgressDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "CCustomSlider.h"
#include "CLanguageParser.h"
#include "CPlayHelper.h"
#include "SkinManager.h"
#include "SkinStyleSheet.h"
#include "SyncPlayHost.h"
#include "SyncRulerWidgets.h"

namespace {

constexpr int kSkinGroupRuler = 18;
constexpr int kScrollBarStyleIndex = 7;
constexpr int kPanelHeight = 147;
constexpr int kRulerHeight = 32;
constexpr int kRowHeight = 33;
// The file-name labels follow the bar rows by this many pixels per row.
constexpr int kNameRowStep = 32;
constexpr int kNameWidth = 180;
// Loops index m_pLabelFileName with this count, so it must not exceed the three entries of that
// array.
constexpr int kFileLabels = 3;
// Only this many pixels at the top of the red line start a drag.
constexpr int kRedLineGrip = 20;
constexpr int kTimeLabelWidth = 98;

constexpr RulerGeometry kGeometry = {kRulerHeight, 17, 20, 27, kRowHeight, 3, 32, 4, 24};

}  // namespace

SyncPlayProgressDlg::SyncPlayProgressDlg(QWidget* parent) : SyncRulerPanel(parent, kGeometry) {}

SyncPlayProgressDlg::~SyncPlayProgressDlg() = default;

bool SyncPlayProgressDlg::SetMainWnd(SyncPlayHost* mainWnd)
{
    // Null is refused and leaves the host set earlier in place.
    if (mainWnd == nullptr)
        return false;
    m_pMainWnd = mainWnd;
    return true;
}

bool SyncPlayProgressDlg::Init()
{
    // The order matters: ConnectSignals uses the buttons and slider that SetupUi creates, and
    // RetranslateUi fails without the title label.
    if (!SetupUi() || !ConnectSignals() || !RetranslateUi())
        return false;
    if (!RegisterSkin())
        return false;
    // The slider is already connected, so a value change here reaches On_RulerScaleChange;
    // SetRulerScale then ignores a zoom that the ruler already has.
    m_pSliderRulerScale->setRange(SyncTimeRuler::kMinZoom, SyncTimeRuler::kMaxZoom);
    m_pSliderRulerScale->setValue(SyncTimeRuler::kMinZoom);
    if (BarsHScrollBar() == nullptr)
        return false;
    PrepareRowScrolling();
    if (!CreateFloatingLabels())
        return false;
    m_pLabelPlayPosSysTime->show();
    m_pLabelPlayPosRedLine->show();
    return true;
}

bool SyncPlayProgressDlg::SetupUi()
{
    // The grid doubles as the mark that the widgets exist, so a second call builds nothing.
    if (gridLayout != nullptr)
        return true;
    setFixedHeight(kPanelHeight);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setSpacing(1);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    m_pLabelSyncPlayTitle = new QLabel(this);
    m_pLabelSyncPlayTitle->setObjectName("m_pLabelSyncPlayTitle");
    m_pLabelSyncPlayTitle->setFixedSize(kNameWidth, kRulerHeight);
    gridLayout->addWidget(m_pLabelSyncPlayTitle, 0, 0);

    CreateRulerWidgets(kRulerHeight, true);
    gridLayout->addWidget(m_strip.pContainer, 0, 1);

    for (int i = 0; i < kFileLabels; ++i) {
        m_pLabelFileName[i] = new QLabel(this);
        m_pLabelFileName[i]->setObjectName(QString("m_pLabelFileName_%1").arg(i));
        m_pLabelFileName[i]->setFixedWidth(kNameWidth);
        gridLayout->addWidget(m_pLabelFileName[i], i + 1, 0);
    }
    // The bar area spans rows 1 to 4, beside the three file names and the zoom slider in row 4.
    gridLayout->addWidget(m_pScrollAreaTimes, 1, 1, 4, 1);

    m_pSliderRulerContainer = new QWidget(this);
    m_pSliderRulerContainer->setObjectName("m_pSliderRulerContainer");
    m_pSliderRulerContainer->setFixedSize(kNameWidth, 15);
    horizontalLayout = new QHBoxLayout(m_pSliderRulerContainer);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(10);
    horizontalLayout->setContentsMargins(10, 0, 10, 0);
    m_pBtnRulerMinus = new QPushButton(m_pSliderRulerContainer);
    m_pBtnRulerMinus->setObjectName("m_pBtnRulerMinus");
    m_pBtnRulerMinus->setFixedSize(8, 2);
    m_pBtnRulerMinus->setFocusPolicy(Qt::NoFocus);
    m_pSliderRulerScale = new CCustomSlider(m_pSliderRulerContainer);
    m_pSliderRulerScale->setObjectName("m_pSliderRulerScale");
    m_pSliderRulerScale->setOrientation(Qt::Horizontal);
    m_pSliderRulerScale->setFixedSize(120, 15);
    m_pSliderRulerScale->setFocusPolicy(Qt::NoFocus);
    m_pBtnRulerPlus = new QPushButton(m_pSliderRulerContainer);
    m_pBtnRulerPlus->setObjectName("m_pBtnRulerPlus");
    m_pBtnRulerPlus->setFixedSize(8, 8);
    m_pBtnRulerPlus->setFocusPolicy(Qt::NoFocus);
    horizontalLayout->addWidget(m_pBtnRulerMinus);
    horizontalLayout->addWidget(m_pSliderRulerScale);
    horizontalLayout->addWidget(m_pBtnRulerPlus);
    gridLayout->addWidget(m_pSliderRulerContainer, 4, 0);
    return true;
}

bool SyncPlayProgressDlg::CreateFloatingLabels()
{
    if (m_pLabelPlayPosSysTime == nullptr) {
        m_pLabelPlayPosSysTime = new QLabel(this);
        m_pLabelPlayPosSysTime->setObjectName("m_pLabelPlayPosSysTime");
        m_pLabelPlayPosSysTime->setFixedSize(kTimeLabelWidth, 14);
        m_pLabelPlayPosSysTime->setAlignment(Qt::AlignCenter);
    }
    if (m_pLabelPlayPosRedLine == nullptr) {
        m_pLabelPlayPosRedLine = new QLabel(this);
        m_pLabelPlayPosRedLine->setObjectName("m_pLabelPlayPosRedLine");
        m_pLabelPlayPosRedLine->setFixedSize(15, 120);
    }
    // Over the form, never under the bar area.
    m_pLabelPlayPosRedLine->raise();
    // Raised last so that the time stays readable where the two overlap: the label covers y 1 to
    // 14, and the line starts at y 13.
    m_pLabelPlayPosSysTime->raise();
    return true;
}

bool SyncPlayProgressDlg::ConnectSignals()
{
    QScrollBar* vertical = BarsVScrollBar();
    QScrollBar* horizontal = BarsHScrollBar();
    if (vertical == nullptr || horizontal == nullptr)
        return false;
    connect(vertical, &QScrollBar::valueChanged, this,
            &SyncPlayProgressDlg::On_VScrollBarValueChange);
    connect(vertical, &QScrollBar::sliderReleased, this,
            &SyncPlayProgressDlg::On_VScrollBarSliderRelease);
    connect(horizontal, &QScrollBar::valueChanged, this,
            &SyncPlayProgressDlg::On_HScrollBarValueChange);
    connect(m_pSliderRulerScale, &QSlider::valueChanged, this,
            &SyncPlayProgressDlg::On_RulerScaleChange);
    connect(m_pBtnRulerPlus, &QPushButton::clicked, this, &SyncPlayProgressDlg::On_RulerScalePlus);
    connect(m_pBtnRulerMinus, &QPushButton::clicked, this,
            &SyncPlayProgressDlg::On_RulerScaleMinus);
    return true;
}

void SyncPlayProgressDlg::SetTitle()
{
    QString title;
    CLanguageParser::FindString("IDS_MainWnd_SyncPlay", title, "Synchronous Play");
    if (m_pLabelSyncPlayTitle != nullptr)
        m_pLabelSyncPlayTitle->setText(QString("  %1(%2)").arg(title).arg(m_ruler.Files().size()));
}

bool SyncPlayProgressDlg::RetranslateUi()
{
    if (m_pLabelSyncPlayTitle == nullptr)
        return false;
    SetTitle();
    return true;
}

bool SyncPlayProgressDlg::ShowFileLabels(int firstRow)
{
    for (int i = 0; i < kFileLabels; ++i) {
        if (m_pLabelFileName[i] == nullptr)
            return false;
        const int row = firstRow + i;
        // Guards the index into Files() below. With five files and firstRow 3, rows 3 and 4 have a
        // file while row 5 gets an empty tooltip; its text is left to FileLabel.
        const bool hasFile = row < static_cast<int>(m_ruler.Files().size());
        m_pLabelFileName[i]->setText(m_ruler.FileLabel(row));
        m_pLabelFileName[i]->setToolTip(hasFile ? SyncTimeRuler::FileName(m_ruler.Files()[row])
                                                : QString());
    }
    return true;
}

void SyncPlayProgressDlg::ResetZoomSlider()
{
    if (m_pSliderRulerScale != nullptr) {
        // Without the blocker, this reset would run On_RulerScaleChange, which could redraw the
        // ruler and request a recentring in the middle of a set change.
        const QSignalBlocker blocker(m_pSliderRulerScale);
        m_pSliderRulerScale->setValue(SyncTimeRuler::kMinZoom);
    }
}

bool SyncPlayProgressDlg::SetSyncInfo(const std::vector<SyncRulerFile>* files,
                                      const FILE_INFO_SYNC* first, const FILE_INFO_SYNC* second)
{
    if (first == nullptr || second == nullptr || m_pLabelPlayPosSysTime == nullptr ||
        m_pLabelPlayPosRedLine == nullptr)
        return false;
    if (!TakeSyncSet(files, *first, *second))
        return false;
    // The widgets are refreshed only once TakeSyncSet has accepted the set, since the title, the
    // names and the day count are read from m_ruler.
    ResetZoomSlider();
    SetTitle();
    ShowFileLabels(0);
    BuildRulerScales(m_ruler.DayCount());
    DrawTimeRuler();
    m_pLabelPlayPosSysTime->show();
    m_pLabelPlayPosRedLine->show();
    // The line starts at the beginning of the first range. The result is ignored, so a missing
    // host does not make the set count as refused.
    SetCurPlayTime(&first->stBeginTime);
    return true;
}

bool SyncPlayProgressDlg::ResetSyncInfo()
{
    if (m_pLabelPlayPosSysTime == nullptr || m_pLabelPlayPosRedLine == nullptr)
        return false;
    ResetRuler();
    ResetZoomSlider();
    m_pLabelPlayPosSysTime->hide();
    m_pLabelPlayPosRedLine->hide();
    return true;
}

bool SyncPlayProgressDlg::SetRulerScale(int zoom)
{
    // A negative level marks a zoom value the ruler does not support.
    if (SyncTimeRuler::ZoomLevelOf(zoom) < 0)
        return false;
    // An unchanged zoom counts as success but neither redraws nor asks for recentring.
    if (zoom == m_ruler.ZoomValue())
        return true;
    m_ruler.SetZoom(zoom);
    DrawTimeRuler();
    // Nothing scrolls here. The next ShowPlayPos hands this flag to ScrollToTime and clears it
    // only after success, so a failed attempt leaves the request standing.
    m_bCentrePending = true;
    return true;
}

bool SyncPlayProgressDlg::SetCurPlayTime(const KNTR4_SYSTEM_TIME* time)
{
    if (m_pMainWnd == nullptr || time == nullptr)
        return false;
    // resizeEvent passes the address of this very member, which makes the copy a harmless
    // self-assignment.
    m_stCurPlayTime = *time;
    if (m_bDragging)
        return false;
    // The result is dropped, so true means that the time was accepted, not that the line could be
    // placed.
    ShowPlayPos(&m_stCurPlayTime);
    return true;
}

bool SyncPlayProgressDlg::ShowPlayPos(const KNTR4_SYSTEM_TIME* time)
{
    int rel = 0;
    // On success `rel` is the x of the time relative to the strip's left edge, after any
    // scrolling; adding `ox` turns it into a dialog coordinate.
    if (m_pLabelPlayPosSysTime == nullptr || !ScrollToTime(time, m_bCentrePending, &rel))
        return false;
    m_bCentrePending = false;
    m_pLabelPlayPosSysTime->setText(QString::asprintf("%d/%02d/%02d %02d:%02d:%02d", time->dwYear,
                                                      time->dwMon, time->dwDay, time->dwHour,
                                                      time->dwMin, time->dwSec));
    const int ox = LeftIn(m_strip.pArea, this);
    m_pLabelPlayPosRedLine->move(ox + rel - 6, 13);
    // The label is centred on the position unless it would cross the right edge. In a panel 1000
    // wide with the position at x 980, 980 - 49 = 931 and 931 + 98 = 1029 is too far, so the label
    // goes to 1000 - 98 - 1 = 901.
    int labelLeft = ox + rel - kTimeLabelWidth / 2;
    if (labelLeft + kTimeLabelWidth > width())
        labelLeft = width() - kTimeLabelWidth - 1;
    m_pLabelPlayPosSysTime->move(labelLeft, 1);
    m_pLabelPlayPosRedLine->update();
    m_pLabelPlayPosSysTime->update();
    return true;
}

bool SyncPlayProgressDlg::On_VScrollBarValueChange(int value)
{
    QScrollBar* bar = BarsVScrollBar();
    if (bar == nullptr || value < bar->minimum() || value > bar->maximum())
        return false;
    // Integer division keeps a name until its row step is fully scrolled: value 63 gives first row
    // 1, and value 64 gives 2, so the labels show rows 2 to 4.
    return ShowFileLabels(value / kNameRowStep);
}

bool SyncPlayProgressDlg::On_HScrollBarValueChange(int value)
{
    QScrollBar* bar = BarsHScrollBar();
    if (bar == nullptr || m_strip.pArea == nullptr || value < bar->minimum() ||
        value > bar->maximum())
        return false;
    // The ruler strip scrolls in an area of its own; copying the value keeps its scale aligned
    // with the bars below.
    m_strip.pArea->horizontalScrollBar()->setValue(value);
    return true;
}

bool SyncPlayProgressDlg::On_RulerScaleChange(int value)
{
    if (m_pSliderRulerScale == nullptr || value < m_pSliderRulerScale->minimum() ||
        value > m_pSliderRulerScale->maximum())
        return false;
    // The result is ignored: a value that SetRulerScale refuses leaves the ruler as it is, and the
    // slot still returns true.
    SetRulerScale(value);
    if (m_pLabelPlayPosRedLine != nullptr)
        m_pLabelPlayPosRedLine->update();
    if (m_pLabelPlayPosSysTime != nullptr)
        m_pLabelPlayPosSysTime->update();
    return true;
}

bool SyncPlayProgressDlg::On_RulerScalePlus()
{
    if (m_pSliderRulerScale == nullptr ||
        m_pSliderRulerScale->value() + 1 > m_pSliderRulerScale->maximum())
        return false;
    // Stepping the slider instead of the ruler lets valueChanged apply the zoom, so the handle and
    // the ruler stay in step.
    m_pSliderRulerScale->setValue(m_pSliderRulerScale->value() + 1);
    return true;
}

bool SyncPlayProgressDlg::On_RulerScaleMinus()
{
    // At the lower limit the click is reported as false and the slider is left alone.
    if (m_pSliderRulerScale == nullptr ||
        m_pSliderRulerScale->value() - 1 < m_pSliderRulerScale->minimum())
        return false;
    m_pSliderRulerScale->setValue(m_pSliderRulerScale->value() - 1);
    return true;
}

bool SyncPlayProgressDlg::LocateAt(QPoint pos, double* fraction, KNTR4_SYSTEM_TIME* time) const
{
    // Callers must have checked m_strip.pArea for null. The area is nested inside other widgets,
    // so its corner is mapped to the dialog coordinates that `pos` uses.
    const QRect area(m_strip.pArea->mapTo(this, QPoint(0, 0)), m_strip.pArea->size());
    if (!area.contains(pos) || m_ruler.RulerWidth() <= 0)
        return false;
    // The scroll offset turns a visible x into an x on the whole ruler: with 300 pixels scrolled
    // away and the pointer 100 pixels into the strip, x is 400, which on a ruler 1600 wide is the
    // fraction 0.25.
    const int x = GetScrollOffset() + pos.x() - area.left();
    *fraction = static_cast<double>(x) / m_ruler.RulerWidth();
    const KNTR4_SYSTEM_TIME t0 = m_ruler.SpanBegin();
    const KNTR4_SYSTEM_TIME t1 = m_ruler.SpanEnd();
    // `fraction` is already written at this point, so callers must not use it when this returns
    // false.
    return CPlayHelper::GetGlobalTimeByPrecent(*fraction, time, &t0, &t1);
}

void SyncPlayProgressDlg::mousePressEvent(QMouseEvent* event)
{
    if (m_strip.pArea == nullptr)
        return;
    if ((event->buttons() & Qt::LeftButton) && m_pLabelPlayPosRedLine != nullptr) {
        // A plain QLabel ignores mouse presses, so a press on the line arrives here. The test uses
        // global coordinates for both the label and the pointer.
        const QRect grip(m_pLabelPlayPosRedLine->mapToGlobal(QPoint(0, 0)),
                         QSize(m_pLabelPlayPosRedLine->width(), kRedLineGrip));
        if (grip.contains(event->globalPosition().toPoint()))
            m_bDragging = true;
    }
    QDialog::mousePressEvent(event);
}

void SyncPlayProgressDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (m_strip.pArea == nullptr)
        return;
    double fraction = 0;
    KNTR4_SYSTEM_TIME time{};
    // Calls ShowPlayPos directly because SetCurPlayTime refuses to move the line during a drag;
    // the stored play time stays untouched.
    if ((event->buttons() & Qt::LeftButton) && m_bDragging &&
        LocateAt(event->position().toPoint(), &fraction, &time))
        ShowPlayPos(&time);
    QDialog::mouseMoveEvent(event);
}

void SyncPlayProgressDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_strip.pArea == nullptr)
        return;
    double fraction = 0;
    // A release outside the ruler strip emits no seek; the line then stays where the last move put
    // it until another position arrives.
    if (m_bDragging && LocateAt(event->position().toPoint(), &fraction, &m_stLocateTime)) {
        ShowPlayPos(&m_stLocateTime);
        emit Sig_SyncPlayLocate(fraction, &m_stLocateTime);
    }
    // Cleared after the signal, so a directly connected slot that calls SetCurPlayTime does not
    // move the dropped line. It is cleared after a failed drop as well, or later positions would
    // be held back.
    m_bDragging = false;
    QDialog::mouseReleaseEvent(event);
}

void SyncPlayProgressDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FollowViewport();
    // The line's pixel position depends on the viewport, so the last known time is placed again
    // once FollowViewport has run. During a drag this has no visible effect.
    SetCurPlayTime(&m_stCurPlayTime);
}

void SyncPlayProgressDlg::UpdateSkin()
{
    SkinManager* skin = ApplySkinStyleSheet(this, kSkinGroupRuler);
    if (skin == nullptr)
        return;
    ReadRulerSkin(*skin);
    if (QScrollBar* bar = BarsHScrollBar())
        bar->setStyleSheet(skin->GetResStyleSheet(kSkinGroupRuler, kScrollBarStyleIndex));
    // Redrawn last, after ReadRulerSkin has taken the values of the new skin.
    DrawTimeRuler();
}
