// The play window's fisheye view: raw or dewarped picture, steps of the virtual camera, the
// automatic horizontal scan and its speed. GUI thread.
#include "CPlayWnd.h"

#include <cstring>
#include <new>

#include <QDebug>
#include <QLabel>
#include <QTimer>

#include "PTZButtonCode.h"

namespace {

constexpr int kMaxAutoSpeed = 100;

// The view-mode record: one byte (0 raw picture, 1 dewarped view), three zero bytes, then the
// 32-bit values 0, 1, 0, 1.
struct ViewModeRecord {
    // The three reserved bytes put the 32-bit values at offset 4, giving 1 + 3 + 16 = 20 bytes
    // without hidden padding.
    uint8_t byPTZView;
    uint8_t byReserved[3];
    int32_t nValues[4];
};
static_assert(sizeof(ViewModeRecord) == 20, "the view-mode record is 20 bytes");

}  // namespace

// Allocates the four step values on first use and points the rotate record at them. m_pSRStep
// stays the owner; the record only borrows the pointer. A failed allocation returns false instead
// of throwing.
bool CPlayWnd::EnsureSRStep()
{
    if (!m_pSRStep) {
        m_pSRStep.reset(new (std::nothrow) float[4]{});
        if (!m_pSRStep)
            return false;
    }
    m_stSRRotate.pfStep = m_pSRStep.get();
    return true;
}

// Writes through m_pSRStep unchecked, so EnsureSRStep must have succeeded first. The third value
// is always 0.
void CPlayWnd::SetSRStep(float pan, float tilt, float zoom)
{
    m_pSRStep[0] = pan;
    m_pSRStep[1] = tilt;
    m_pSRStep[2] = 0;
    m_pSRStep[3] = zoom;
}

bool CPlayWnd::PTZControl(int nCode)
{
    if (!EnsureSRStep())
        return false;
    SetSRStep(0, 0, 0);
    // The auto code toggles the scan; the view itself turns later, as OnAutoTransTimer runs.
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
    // A manual step ends a running scan, whose next tick would otherwise overwrite the step and
    // turn the view again.
    m_pAutoScanTimer->stop();
    SRRotate();
    return true;
}

bool CPlayWnd::SRRotate()
{
    if (Kntr4_SR_Rotate(m_lPort, &m_stSRRotate) == 0) {
        LogPortFailure("CPlayWnd::SRRotate Kntr4_SR_Rotate");
        return false;
    }
    return true;
}

// One scan tick: turns by the pan of a single right step, with no tilt or zoom.
bool CPlayWnd::OnAutoTransTimer()
{
    if (!EnsureSRStep())
        return false;
    SetSRStep(PTZStepOf(PTZ_RIGHT).pan, 0, 0);
    return SRRotate();
}

void CPlayWnd::ChangeViewMode(int nMode)
{
    if (nMode == 0)
        m_bFisheyePTZ = false;
    else if (nMode == 1)
        m_bFisheyePTZ = true;
    ViewModeRecord record{};
    // Modes other than 0 all send 1, while m_bFisheyePTZ above changes only for modes 0 and 1.
    record.byPTZView = nMode == 0 ? 0 : 1;
    const int32_t values[4] = {0, 1, 0, 1};
    std::memcpy(record.nValues, values, sizeof(values));
    if (Kntr4_SR_SetConfig(m_lPort, KNTR4_SR_VIEW_MODE, &record) == 0)
        qDebug() << "Kntr4_SR_SetConfig Err";
    m_nViewMode = nMode;
}

int CPlayWnd::GetViewMode() const
{
    return m_nViewMode;
}

void CPlayWnd::SetAutoSpeed(int nSpeed)
{
    // Speeds above 100 are ignored and the previous speed stays.
    if (nSpeed > kMaxAutoSpeed)
        return;
    m_nAutoSpeed = nSpeed;
    const int interval = PTZScanSpeedInterval(nSpeed);
    if (m_pAutoScanTimer->isActive())
        m_pAutoScanTimer->setInterval(interval);
}

bool CPlayWnd::IsPTZAutoScan() const
{
    return m_pAutoScanTimer != nullptr && m_pAutoScanTimer->isActive();
}

void CPlayWnd::SetFisheyeDragStep(QPoint from, QPoint to)
{
    const QSize surface = m_pDisplayWnd->size();
    // Also keeps the divisions below from dividing by zero.
    if (surface.width() < 1 || surface.height() < 1 || !EnsureSRStep())
        return;
    constexpr float kTurn = 2 * 3.14159265f;
    // A drag across the full surface is one whole turn of 2 pi: 100 pixels right on a 400 pixel
    // wide surface gives a pan of about 1.57. Height scales tilt in the same way.
    SetSRStep(static_cast<float>(to.x() - from.x()) * kTurn / static_cast<float>(surface.width()),
              static_cast<float>(to.y() - from.y()) * kTurn / static_cast<float>(surface.height()),
              0);
    SRRotate();
}
