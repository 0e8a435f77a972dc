// The model and drawing shared by both synchronized-play panels: the ruler span of whole calendar
// days, one bar per synchronized file as fractions of that span, the label lists of the four zoom
// levels, and the ruler and bar pictures drawn from them. GUI thread (it paints pixmaps).
#pragma once

#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "FileInfoSync.h"
#include "SyncRulerFile.h"

class SkinManager;

// Where a panel draws its ruler marks and its file rows.
struct RulerGeometry {
    int nRulerHeight;
    int nLabelHeight;   // label rectangles start at y 5
    int nMajorTickTop;  // major and minor ticks run down to the ruler's bottom
    int nMinorTickTop;
    int nRowHeight;
    int nMinRows;
    int nSeparatorY;  // within a row
    int nBarTop;      // within a row
    int nBarHeight;
};

class SyncTimeRuler {
public:
    static constexpr int kZoomLevels = 4;
    static constexpr int kMaxRulerWidth = 30000;
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 50;

    // Colour indices of the skin group.
    enum Colour {
        RulerBackground,
        BarAreaBackground,
        RulerText,
        TickLine,
        RowSeparator,
        Bar,
        SelectedBar,
        ColourCount
    };

    SyncTimeRuler();

    // Takes a new set: copies the files and both ranges, then computes the bars and the day count.
    // False for a zero-length span, and for a span of more days than synchronized playback
    // accepts (a bogus recorder time would otherwise ask for millions of labels); the files and
    // ranges are stored either way.
    bool SetFiles(const std::vector<SyncRulerFile>& files, const FILE_INFO_SYNC& first,
                  const FILE_INFO_SYNC& second);
    // Back to the empty state: no files, both ranges on 1998-01-01, one day.
    void Reset();

    bool BuildRulerScales(int days);
    // The zoom level (0 to 3) that a zoom value selects; -1 outside 1..50.
    static int ZoomLevelOf(int zoom);
    // Stores the zoom and the ruler width it gives; false outside 1..50.
    bool SetZoom(int zoom);
    // Both widths become `width` (a new set, a reset, or a viewport wider than the ruler).
    void SetBaseWidth(int width);

    // Every how many marks a label of `level` is printed when marks lie `step` pixels apart: 1
    // while the labels fit, else as many as keep them from printing over each other.
    static int LabelStride(float step, int level);

    // Draws the ruler and bar pictures at the current width; false without files.
    bool Draw(const RulerGeometry& geometry, int selectedWindow);

    // 00:00:00.000 of the first range's begin date, and 23:59:59.000 of the second range's end.
    KNTR4_SYSTEM_TIME SpanBegin() const;
    KNTR4_SYSTEM_TIME SpanEnd() const;
    // The ruler column of `time`; false when the time lies outside the span.
    bool ColumnOf(const KNTR4_SYSTEM_TIME& time, int* column) const;

    // The scroll offset that keeps column `x` in a view of `viewWidth` scrolled to `value`, with
    // the scroll bar's range minimum..maximum: a column within 5 pixels of the view's edge scrolls
    // the view, and at the ends of the range the line goes to the very edge.
    static int OffsetForColumn(int x, int value, int viewWidth, int minimum, int maximum);

    // The label of file `index` in its row: "  <window index + 1>.  <file name>"; empty past the
    // end.
    QString FileLabel(int index) const;
    static QString FileName(const SyncRulerFile& file);

    void ReadSkin(const SkinManager& skin, int group);

    const std::vector<SyncRulerFile>& Files() const { return m_vecFiles; }
    const std::vector<std::pair<float, float>>& BarPositions() const { return m_vecBarPos; }
    const QStringList& Labels(int level) const { return m_lstLabels[level]; }
    const FILE_INFO_SYNC& FirstRange() const { return m_stSyncRange1; }
    int DayCount() const { return m_nDayCount; }
    int ZoomLevel() const { return m_nZoomLevel; }
    int ZoomValue() const { return m_nZoomValue; }
    int BaseWidth() const { return m_nBaseWidth; }
    int RulerWidth() const { return m_nRulerWidth; }
    const QPixmap& RulerImage() const { return m_pixRuler; }
    const QPixmap& BarImage() const { return m_pixBars; }

private:
    void DrawRuler(const RulerGeometry& geometry);
    void DrawBars(const RulerGeometry& geometry, int selectedWindow);

    FILE_INFO_SYNC m_stSyncRange1{};
    FILE_INFO_SYNC m_stSyncRange2{};
    std::vector<SyncRulerFile> m_vecFiles;
    std::vector<std::pair<float, float>> m_vecBarPos;
    int m_nDayCount = 1;
    int m_nZoomLevel = 0;
    int m_nZoomValue = 1;
    int m_nBaseWidth = 0;
    int m_nRulerWidth = 0;
    QStringList m_lstLabels[kZoomLevels];
    QPixmap m_pixRuler;
    QPixmap m_pixBars;
    QColor m_clr[ColourCount];
    QFont m_fontRuler;
};
