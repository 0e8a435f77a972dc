/*
 * Ties the ruler model to the widgets that show it. A synchronized set enters through TakeSyncSet,
 * which fits it to the viewport; BuildRulerScales makes its labels, DrawTimeRuler paints the
 * pictures and puts them on the two widgets, and ScrollToTime moves the bar area to a play time.
 * Nothing here sets m_pMainWnd or the red-line label: the derived panel supplies them, and drawing
 * or ScrollToTime fails while the one it needs is null.
 */
#include "SyncRulerPanel.h"

#include <QScrollArea>
#include <QScrollBar>

#include "SkinManager.h"
#include "SyncPlayHost.h"

namespace {

constexpr int kSkinGroupRuler = 18;

}  // namespace

SyncRulerPanel::SyncRulerPanel(QWidget* parent, const RulerGeometry& geometry)
    : QDialog(parent, Qt::FramelessWindowHint), m_geometry(geometry)
{
}

SyncRulerPanel::~SyncRulerPanel()
{
    // PeekInstance can give null, and then there is nothing to unregister from.
    if (SkinManager* skin = SkinManager::PeekInstance(); skin != nullptr && m_bRegistered)
        skin->DelObserver(this);
}

void SyncRulerPanel::CreateRulerWidgets(int rulerHeight, bool horizontalBar)
{
    m_strip = CreateRulerStrip(this, rulerHeight);
    m_pScrollAreaTimes = CreateBarArea(this, &m_pWndPlayTimes, horizontalBar);
}

bool SyncRulerPanel::RegisterSkin()
{
    SkinManager* skin = SkinManager::GetInstance();
    if (skin == nullptr)
        return false;
    // The old flag is kept, so a repeated call that AddObserver refuses cannot make the destructor
    // skip DelObserver.
    m_bRegistered = skin->AddObserver(this) || m_bRegistered;
    return true;
}

void SyncRulerPanel::PrepareRowScrolling()
{
    if (QScrollBar* vertical = BarsVScrollBar()) {
        vertical->setValue(0);
        vertical->setSingleStep(m_geometry.nRowHeight);
        vertical->setPageStep(m_geometry.nRowHeight);
    }
}

QScrollBar* SyncRulerPanel::BarsHScrollBar() const
{
    return m_pScrollAreaTimes != nullptr ? m_pScrollAreaTimes->horizontalScrollBar() : nullptr;
}

QScrollBar* SyncRulerPanel::BarsVScrollBar() const
{
    return m_pScrollAreaTimes != nullptr ? m_pScrollAreaTimes->verticalScrollBar() : nullptr;
}

// Labels and pictures remain those of the last set until BuildRulerScales and DrawTimeRuler run.
bool SyncRulerPanel::TakeSyncSet(const std::vector<SyncRulerFile>* files,
                                 const FILE_INFO_SYNC& first, const FILE_INFO_SYNC& second)
{
    if (!m_ruler.SetFiles(files != nullptr ? *files : std::vector<SyncRulerFile>(), first, second))
        return false;
    // A new set starts unzoomed at the viewport's width, whatever the last set was zoomed to.
    m_ruler.SetBaseWidth(GetViewportWidth());
    return m_ruler.SetZoom(SyncTimeRuler::kMinZoom);
}

void SyncRulerPanel::ResetRuler()
{
    // Reset leaves widths and labels alone, so both are renewed after it.
    m_ruler.Reset();
    m_ruler.SetBaseWidth(GetViewportWidth());
    BuildRulerScales(1);
    // Finds no files, so the last pictures stay as they were.
    DrawTimeRuler();
}

bool SyncRulerPanel::BuildRulerScales(int days)
{
    return m_ruler.BuildRulerScales(days);
}

bool SyncRulerPanel::DrawTimeRuler()
{
    if (m_pMainWnd == nullptr || m_strip.pRuler == nullptr || m_pWndPlayTimes == nullptr)
        return false;
    if (!m_ruler.Draw(m_geometry, m_pMainWnd->GetSelWndIndex()))
        return false;
    ShowRulerImages(m_ruler, m_strip.pRuler, m_pWndPlayTimes);
    return true;
}

int SyncRulerPanel::GetViewportWidth() const
{
    return m_pScrollAreaTimes != nullptr ? m_pScrollAreaTimes->maximumViewportSize().width() : 0;
}

int SyncRulerPanel::GetScrollOffset() const
{
    QScrollBar* bar = BarsHScrollBar();
    return bar != nullptr ? bar->value() : 0;
}

bool SyncRulerPanel::ScrollToTime(const KNTR4_SYSTEM_TIME* time, bool centre, int* rel)
{
    QScrollBar* bar = BarsHScrollBar();
    if (time == nullptr || m_strip.pRuler == nullptr || m_pLabelPlayPosRedLine == nullptr ||
        bar == nullptr)
        return false;
    int x = 0;
    if (!m_ruler.ColumnOf(*time, &x))
        return false;
    const int w = GetViewportWidth();
    // For column 1000 in a view of 800 the centred offset is 600, which puts the line at column
    // 400. Near the ends of the range centring is skipped, and the step below scrolls only as far
    // as needed.
    if (centre) {
        const int c = x - w / 2;
        if (c >= bar->minimum() && c <= bar->maximum())
            bar->setValue(c);
    }
    const int offset =
        SyncTimeRuler::OffsetForColumn(x, bar->value(), w, bar->minimum(), bar->maximum());
    bar->setValue(offset);
    *rel = x - offset;
    return true;
}

void SyncRulerPanel::FollowViewport()
{
    // A narrower viewport keeps the ruler's width and scrolls over it instead.
    if (GetViewportWidth() > m_ruler.RulerWidth())
        m_ruler.SetBaseWidth(GetViewportWidth());
    DrawTimeRuler();
}

bool SyncRulerPanel::On_VScrollBarSliderRelease()
{
    return SnapToRows(BarsVScrollBar(), m_geometry.nRowHeight);
}

void SyncRulerPanel::ReadRulerSkin(const SkinManager& skin)
{
    m_ruler.ReadSkin(skin, kSkinGroupRuler);
}
