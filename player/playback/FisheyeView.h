// The fisheye view of one play window: raw or dewarped picture, steps of the virtual camera by the
// direction buttons, drags and wheel notches, and the automatic horizontal scan and its speed. It
// sends every step to the playback layer on the port its window gives it. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>
#include <QPoint>
#include <QSize>

#include "Kinetra.h"

class QTimer;

class FisheyeView : public QObject {
    Q_OBJECT

public:
    // `port` reads the window's playback port each time a step is sent.
    FisheyeView(std::function<int32_t()> port, QObject* parent);

    bool PTZControl(int nCode);
    bool SRRotate();
    // One step of the automatic scan: a turn to the right.
    bool OnAutoTransTimer();
    void ChangeViewMode(int nMode);
    int GetViewMode() const;
    void SetAutoSpeed(int nSpeed);
    bool IsAutoScan() const;
    void StopAutoScan();
    // Whether drags and wheel notches steer the dewarped view.
    void SetPTZ(bool bOn);
    bool IsPTZ() const;

    // A drag in the dewarped view, in points of the video surface of `surface` pixels.
    void BeginDrag(QPoint point);
    void DragTo(QPoint point, QSize surface);
    void EndDrag();
    bool IsDragging() const;
    // A wheel turn of `steps` notches zooms the dewarped view in (up) or out (down).
    void Zoom(int steps);

private:
    // The step record, allocated on first use; false when that fails.
    bool EnsureSRStep();
    void SetSRStep(float pan, float tilt, float zoom);

    std::function<int32_t()> m_port;
    QTimer* m_pAutoScanTimer;
    bool m_bPTZ = false;
    bool m_bDragging = false;
    QPoint m_ptLast;
    int m_nViewMode = 1;
    int m_nAutoSpeed = 50;
    KNTR4_SR_ROTATE m_stSRRotate{};
    std::unique_ptr<float[]> m_pSRStep;
};
