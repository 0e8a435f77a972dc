/*
 * Movements of the virtual camera go through one shared record of four floats: EnsureSRStep
 * allocates it, SetSRStep fills it and SRRotate sends it to the port of that moment. Buttons, scan
 * ticks, drags and wheel turns all use this path. The scan has no flag of its own; it is on
 * exactly while m_pAutoScanTimer runs.
 */
#include "FisheyeView.h"

#include <cstring>
#include <new>
#include <utility>

#include <QDebug>
#include <QTimer>

#include "LayerFailureLog.h"
#include "PTZButtonCode.h"

namespace {

constexpr int kMaxAutoSpeed = 100;
constexpr float kFisheyeZoomStep = 0.1f;

// The view-mode record: one byte (0 raw picture, 1 dewarped view), three zero bytes, then the
// 32-bit values 0, 1, 0, 1.
struct ViewModeRecord {
    uint8_t byPTZView;
    uint8_t byReserved[3];
    int32_t nValues[4];
};
static_assert(sizeof(ViewModeRecord) == 20, "the view-mode record is 20 bytes");

}  // namespace

FisheyeView::FisheyeView(std::function<int32_t()> port, QObject* parent)
    : QObject(parent), m_port(std::move(port)), m_pAutoScanTimer(new QTimer(this))
{
    m_pAutoScanTimer->setObjectName("m_pAutoScanTimer");
    connect(m_pAutoScanTimer, &QTimer::timeout, this, &FisheyeView::OnAutoTransTimer);
}

bool FisheyeView::EnsureSRStep()
{
    if (!m_pSRStep) {
        m_pSRStep.reset(new (std::nothrow) float[4]{});
        if (!m_pSRStep)
            return false;
    }
    m_stSRRotate.pfStep = m_pSRStep.get();
    return true;
}

// EnsureSRStep must have succeeded first, as the array is written without a check.
// m_stSRRotate.pfStep points at it, so the next SRRotate sends these values.
void FisheyeView::SetSRStep(float pan, float tilt, float zoom)
{
    m_pSRStep[0] = pan;
    m_pSRStep[1] = tilt;
    m_pSRStep[2] = 0;
    m_pSRStep[3] = zoom;
}

// PTZ_AUTO toggles the timer, and the first turn comes one interval later; other codes stop the
// scan and move at once. The result is false only when the record cannot be allocated: a step the
// layer refuses is logged by SRRotate and still gives true.
bool FisheyeView::PTZControl(int nCode)
{
    if (!EnsureSRStep())
        return false;
    SetSRStep(0, 0, 0);
    if (nCode == PTZ_AUTO) {
        if (m_pAutoScanTimer->isActive()) {
            m_pAutoScanTimer->stop();
        } else {
            m_pAutoScanTimer->setInterval(PTZRepeatInterval(m_nAutoSpeed));
            m_pAutoScanTimer->start();
        }
        return true;
    }
    const PTZStep step = PTZStepOf(nCode);
    SetSRStep(step.pan, step.tilt, 0);
    m_pAutoScanTimer->stop();
    SRRotate();
    return true;
}

bool FisheyeView::SRRotate()
{
    const int32_t port = m_port();
    if (Kntr4_SR_Rotate(port, &m_stSRRotate) == 0) {
        LogLayerFailure(port, "CPlayWnd::SRRotate Kntr4_SR_Rotate");
        return false;
    }
    return true;
}

bool FisheyeView::OnAutoTransTimer()
{
    if (!EnsureSRStep())
        return false;
    // Filled again at each tick, because a drag or a zoom between two ticks overwrites the shared
    // record without stopping the scan.
    SetSRStep(PTZStepOf(PTZ_RIGHT).pan, 0, 0);
    return SRRotate();
}

void FisheyeView::ChangeViewMode(int nMode)
{
    if (nMode == 0)
        m_bPTZ = false;
    else if (nMode == 1)
        m_bPTZ = true;
    ViewModeRecord record{};
    record.byPTZView = nMode == 0 ? 0 : 1;
    const int32_t values[4] = {0, 1, 0, 1};
    std::memcpy(record.nValues, values, sizeof(values));
    if (Kntr4_SR_SetConfig(m_port(), KNTR4_SR_VIEW_MODE, &record) == 0)
        qDebug() << "Kntr4_SR_SetConfig Err";
    m_nViewMode = nMode;
}

int FisheyeView::GetViewMode() const
{
    return m_nViewMode;
}

void FisheyeView::SetAutoSpeed(int nSpeed)
{
    if (nSpeed > kMaxAutoSpeed)
        return;
    m_nAutoSpeed = nSpeed;
    const int interval = PTZScanSpeedInterval(nSpeed);
    if (m_pAutoScanTimer->isActive())
        m_pAutoScanTimer->setInterval(interval);
}

bool FisheyeView::IsAutoScan() const
{
    return m_pAutoScanTimer->isActive();
}

void FisheyeView::StopAutoScan()
{
    m_pAutoScanTimer->stop();
}

void FisheyeView::SetPTZ(bool bOn)
{
    m_bPTZ = bOn;
}

bool FisheyeView::IsPTZ() const
{
    return m_bPTZ;
}

void FisheyeView::BeginDrag(QPoint point)
{
    m_bDragging = true;
    m_ptLast = point;
}

void FisheyeView::DragTo(QPoint point, QSize surface)
{
    // The last point moves on even when no step can be sent, so the next drag is measured from
    // here and does not jump.
    const QPoint from = std::exchange(m_ptLast, point);
    if (surface.width() < 1 || surface.height() < 1 || !EnsureSRStep())
        return;
    // A drag across the whole surface is one full turn in radians: 64 points on a surface 640 wide
    // give 64 * 6.2832 / 640, about 0.63.
    constexpr float kTurn = 2 * 3.14159265f;
    SetSRStep(static_cast<float>(point.x() - from.x()) * kTurn / static_cast<float>(surface.width()),
              static_cast<float>(point.y() - from.y()) * kTurn / static_cast<float>(surface.height()),
              0);
    SRRotate();
}

void FisheyeView::EndDrag()
{
    m_bDragging = false;
}

bool FisheyeView::IsDragging() const
{
    return m_bDragging;
}

// Only the sign of the turn counts: 3 notches zoom by 0.1 just like 1.
void FisheyeView::Zoom(int steps)
{
    if (!m_bPTZ || !EnsureSRStep())
        return;
    // Half a notch leaves the record as it was and applies it once more.
    if (steps >= 1)
        SetSRStep(0, 0, kFisheyeZoomStep);
    else if (steps < 0)
        SetSRStep(0, 0, -kFisheyeZoomStep);
    SRRotate();
}
