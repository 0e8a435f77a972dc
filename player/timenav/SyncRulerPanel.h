// What the windowed and the full-screen synchronized-play panels share: the main window they ask,
// the ruler model, the ruler strip and the bar area with their pictures, the play-position column
// kept in view, and the skin registration. GUI thread.
#pragma once

#include <vector>

#include <QDialog>

#include "IObserverBase.h"
#include "SyncRulerWidgets.h"
#include "SyncTimeRuler.h"

class QLabel;
class QScrollArea;
class QScrollBar;
class SyncPlayHost;

class SyncRulerPanel : public QDialog, public IObserverBase {
    Q_OBJECT

public:
    ~SyncRulerPanel() override;

    // Redraws the ruler and the bars; false without a main window or without files.
    bool DrawTimeRuler();
    bool BuildRulerScales(int days);
    // Width of the bar area's viewport; 0 without the bar area.
    int GetViewportWidth() const;
    // The bar area's horizontal scroll value; 0 without it.
    int GetScrollOffset() const;

    const SyncTimeRuler& Ruler() const { return m_ruler; }

public slots:
    // Snaps the bar area's vertical scroll value down to whole rows.
    bool On_VScrollBarSliderRelease();

protected:
    SyncRulerPanel(QWidget* parent, const RulerGeometry& geometry);

    // Builds the ruler strip and the bar area (the caller places them in its layout).
    void CreateRulerWidgets(int rulerHeight, bool horizontalBar);
    bool RegisterSkin();
    // The bar area's vertical scroll bar starts at the top and steps by whole rows.
    void PrepareRowScrolling();
    // Takes a new set at the viewport's width; false when the ruler refuses its span.
    bool TakeSyncSet(const std::vector<SyncRulerFile>* files, const FILE_INFO_SYNC& first,
                     const FILE_INFO_SYNC& second);
    void ResetRuler();
    // Scrolls the bars (and with them the ruler) so that `time` is in view, first centring it when
    // `centre` is set; gives the line's column within the view. False when the time is off the
    // ruler or a widget is missing.
    bool ScrollToTime(const KNTR4_SYSTEM_TIME* time, bool centre, int* rel);
    // After a resize: a wider viewport widens the ruler, which is drawn again.
    void FollowViewport();
    void ReadRulerSkin(const SkinManager& skin);
    QScrollBar* BarsHScrollBar() const;
    QScrollBar* BarsVScrollBar() const;

    SyncPlayHost* m_pMainWnd = nullptr;
    KNTR4_SYSTEM_TIME m_stCurPlayTime{};
    SyncTimeRuler m_ruler;
    const RulerGeometry& m_geometry;
    bool m_bRegistered = false;

    RulerStrip m_strip;
    QScrollArea* m_pScrollAreaTimes = nullptr;
    QWidget* m_pWndPlayTimes = nullptr;
    QLabel* m_pLabelPlayPosRedLine = nullptr;
};
