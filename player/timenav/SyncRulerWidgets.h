// The widgets that both synchronized-play panels build alike: the ruler strip in its scroll area,
// the scroll area of the file bars, and the pictures shown as their backgrounds. GUI thread.
#pragma once

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QScrollBar;
class QWidget;
class SyncTimeRuler;

struct RulerStrip {
    QWidget* pContainer = nullptr;   // "m_pScrollAreaRulerContainer"
    QHBoxLayout* pLayout = nullptr;  // "horizontalLayout_2"
    QScrollArea* pArea = nullptr;    // "m_pScrollAreaRuler"
    QWidget* pRuler = nullptr;       // "m_pWndTimeRuler"
    QLabel* pSpace = nullptr;  // "m_pLabelSpace", as wide as the bar area's vertical scroll bar
};

// Builds the strip of `height` pixels as a child of `parent`.
RulerStrip CreateRulerStrip(QWidget* parent, int height);

// Builds the bar area "m_pScrollAreaTimes" with its widget "m_pWndPlayTimes".
QScrollArea* CreateBarArea(QWidget* parent, QWidget** bars, bool horizontalBar);

// Shows the ruler's last pictures as the backgrounds of the two widgets, sized to them.
void ShowRulerImages(const SyncTimeRuler& ruler, QWidget* rulerWnd, QWidget* barsWnd);

// Snaps a scroll bar down to a whole number of rows.
bool SnapToRows(QScrollBar* bar, int rowHeight);

// The left edge of `widget` in the coordinates of its ancestor `panel`.
int LeftIn(const QWidget* widget, const QWidget* panel);
