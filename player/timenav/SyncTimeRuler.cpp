/*
 * Turns a synchronized set into a time ruler and one bar per file. SetFiles stores each file as
 * fractions of the whole-day span, so zooming changes only the pixel width and the label level,
 * not the bars' data. BuildRulerScales fills the labels of all levels in advance, and Draw
 * combines labels, fractions and width into two pictures. The labels must be built for the same
 * number of days as the set, because DrawRuler spaces its marks by the length of the list.
 */
#include "SyncTimeRuler.h"

#include <cmath>
#include <limits>

#include <QLineF>
#include <QPainter>

#include "CPlayHelper.h"
#include "SkinManager.h"

namespace {

// Paired by level with the minutes below: every product must be 1440, the minutes of a day, or the
// labels drift away from midnight.
constexpr int kMarksPerDay[SyncTimeRuler::kZoomLevels] = {24, 48, 144, 288};
constexpr int kMinutesPerMark[SyncTimeRuler::kZoomLevels] = {60, 30, 10, 5};
constexpr int kRulerFontIndex = 2;
constexpr int kLabelTop = 5;
constexpr int kMinorTicks = 5;
constexpr float kMinorTickSpacing = 40.0f;

KNTR4_SYSTEM_TIME DefaultTime()
{
    KNTR4_SYSTEM_TIME time{};
    time.dwYear = 1998;
    time.dwMon = 1;
    time.dwDay = 1;
    return time;
}

KNTR4_SYSTEM_TIME DateAt(const KNTR4_SYSTEM_TIME& date, int hour, int minute, int second)
{
    KNTR4_SYSTEM_TIME time{};
    time.dwYear = date.dwYear;
    time.dwMon = date.dwMon;
    time.dwDay = date.dwDay;
    time.dwHour = hour;
    time.dwMin = minute;
    time.dwSec = second;
    return time;
}

// The width of a label of `level`: marks closer than that would print over each other.
int LabelWidth(int level)
{
    // Matches the label rectangles in DrawRuler: 20 pixels for an hour number, 60 for a time with
    // seconds.
    return level == 0 ? 20 : 60;
}

}  // namespace

SyncTimeRuler::SyncTimeRuler()
{
    Reset();
}

void SyncTimeRuler::Reset()
{
    m_stSyncRange1 = {DefaultTime(), DefaultTime()};
    m_stSyncRange2 = m_stSyncRange1;
    m_vecFiles.clear();
    m_vecBarPos.clear();
    m_nDayCount = 1;
    m_nZoomLevel = 0;
    m_nZoomValue = 1;
}

KNTR4_SYSTEM_TIME SyncTimeRuler::SpanBegin() const
{
    return DateAt(m_stSyncRange1.stBeginTime, 0, 0, 0);
}

KNTR4_SYSTEM_TIME SyncTimeRuler::SpanEnd() const
{
    return DateAt(m_stSyncRange2.stEndTime, 23, 59, 59);
}

bool SyncTimeRuler::SetFiles(const std::vector<SyncRulerFile>& files, const FILE_INFO_SYNC& first,
                             const FILE_INFO_SYNC& second)
{
    m_vecFiles = files;
    m_stSyncRange1 = first;
    m_stSyncRange2 = second;
    m_vecBarPos.clear();
    const KNTR4_SYSTEM_TIME t0 = SpanBegin();
    const KNTR4_SYSTEM_TIME t1 = SpanEnd();
    // Divisor of the fractions below. One day gives 86399 seconds, since the span ends at
    // 23:59:59.
    const uint64_t total = CPlayHelper::GetTimeSpan_Second(&t0, &t1);
    if (total == 0)
        return false;
    // The first day counts too, so begin and end on the same date make one day.
    const int days =
        CPlayHelper::GetTimeSpan_Day(&m_stSyncRange1.stBeginTime, &m_stSyncRange2.stEndTime) + 1;
    if (days > CPlayHelper::kMaxSyncDays)
        return false;
    // Adds one entry per file in the same order, which lets DrawBars use one index for both lists.
    // On a one-day ruler, a file from 06:00 to 12:00 gets about 0.25 and 0.5.
    for (const SyncRulerFile& file : m_vecFiles) {
        const double offset =
            static_cast<double>(CPlayHelper::GetTimeSpan_Second(&t0, &file.stBeginTime)) /
            static_cast<double>(total);
        const double length = static_cast<double>(CPlayHelper::GetTimeSpan_Second(
                                  &file.stBeginTime, &file.stEndTime)) /
                              static_cast<double>(total);
        m_vecBarPos.emplace_back(static_cast<float>(offset), static_cast<float>(offset + length));
    }
    m_nDayCount = days;
    m_nZoomLevel = 0;
    m_nZoomValue = 1;
    return true;
}

// A refused day count leaves the old labels in place. Over two days level 0 counts on from 0 to
// 47, while the finer levels show clock times that start again at midnight.
bool SyncTimeRuler::BuildRulerScales(int days)
{
    if (days < 1 || days > CPlayHelper::kMaxSyncDays)
        return false;
    for (QStringList& list : m_lstLabels)
        list.clear();
    for (int i = 0; i < days * kMarksPerDay[0]; ++i)
        m_lstLabels[0].append(QString::number(i));
    for (int level = 1; level < kZoomLevels; ++level) {
        KNTR4_SYSTEM_TIME time = DateAt(m_stSyncRange1.stBeginTime, 0, 0, 0);
        for (int i = 0; i < days * kMarksPerDay[level]; ++i) {
            m_lstLabels[level].append(
                QString::asprintf("%02d:%02d:%02d", time.dwHour, time.dwMin, time.dwSec));
            for (int minute = 0; minute < kMinutesPerMark[level]; ++minute)
                CPlayHelper::AddGlobalTime(&time, RULER_GRADE_MINUTE);
        }
    }
    return true;
}

// The limits keep marks readable at usual widths. With a base width of 800 and one day, zoom 4
// gives 3200 pixels for 48 marks and zoom 12 gives 9600 for 144, both about 66 pixels a mark and
// wider than a 60-pixel label.
int SyncTimeRuler::ZoomLevelOf(int zoom)
{
    if (zoom < kMinZoom || zoom > kMaxZoom)
        return -1;
    if (zoom <= 3)
        return 0;
    if (zoom <= 11)
        return 1;
    return zoom <= 45 ? 2 : 3;
}

bool SyncTimeRuler::SetZoom(int zoom)
{
    const int level = ZoomLevelOf(zoom);
    if (level < 0)
        return false;
    m_nZoomValue = zoom;
    m_nZoomLevel = level;
    // Multiplied in 64 bits so that the product cannot overflow before it is capped. With a base
    // of 1000 the width stops growing at zoom 30, though the level still changes at 46.
    m_nRulerWidth = static_cast<int>(
        std::min<int64_t>(static_cast<int64_t>(m_nBaseWidth) * zoom, kMaxRulerWidth));
    return true;
}

// The zoom value and level stay as they are while the ruler takes the unzoomed width; SetZoom must
// follow for a zoom to count.
void SyncTimeRuler::SetBaseWidth(int width)
{
    m_nBaseWidth = width;
    m_nRulerWidth = std::min(width, kMaxRulerWidth);
}

int SyncTimeRuler::LabelStride(float step, int level)
{
    const auto labelWidth = static_cast<float>(LabelWidth(level));
    if (step >= labelWidth)
        return 1;
    // Avoids dividing by zero; with this stride only mark 0 is labelled.
    if (step <= 0.0f)
        return std::numeric_limits<int>::max();
    // Three days on 800 pixels put the hour marks 11.1 apart; 20 / 11.1 rounds up to 2, so every
    // second hour is labelled.
    return static_cast<int>(std::ceil(labelWidth / step));
}

bool SyncTimeRuler::Draw(const RulerGeometry& geometry, int selectedWindow)
{
    if (m_vecFiles.empty() || m_nZoomLevel < 0 || m_nZoomLevel >= kZoomLevels || m_nRulerWidth <= 0)
        return false;
    DrawRuler(geometry);
    DrawBars(geometry, selectedWindow);
    return true;
}

void SyncTimeRuler::DrawRuler(const RulerGeometry& g)
{
    const QStringList& labels = m_lstLabels[m_nZoomLevel];
    m_pixRuler = QPixmap(m_nRulerWidth, g.nRulerHeight);
    m_pixRuler.fill(m_clr[RulerBackground]);
    const int count = static_cast<int>(labels.size());
    if (count == 0)
        return;
    QPainter painter(&m_pixRuler);
    painter.setFont(m_fontRuler);
    const float step = static_cast<float>(m_nRulerWidth) / static_cast<float>(count);
    // Labels that would print over each other are thinned to every n-th mark; ticks stay.
    const int every = LabelStride(step, m_nZoomLevel);
    auto label = [&](int mark, QRect rect, const QString& text) {
        if (mark % every != 0)
            return;
        painter.setPen(m_clr[RulerText]);
        painter.drawText(rect, Qt::AlignCenter, text);
    };
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i) * step;
        const int left = static_cast<int>(x);
        if (m_nZoomLevel == 0) {
            label(i,
                  i == 0 ? QRect(left - 5, kLabelTop, 15, g.nLabelHeight)
                         : QRect(left - 10, kLabelTop, 20, g.nLabelHeight),
                  labels[i]);
        } else if (i == 0) {
            // Half of a 60-pixel label centred on column 0 would be cut off. This also skips the
            // first mark's ticks.
            continue;
        } else {
            label(i, QRect(left - 30, kLabelTop, 60, g.nLabelHeight), labels[i]);
        }
        // Set anew at each mark, because label() may have left the text pen.
        painter.setPen(m_clr[TickLine]);
        painter.drawLine(QLineF(x, g.nMajorTickTop, x, g.nRulerHeight));
        // Four minor ticks split a mark into five parts: a step of 50 puts them 10 pixels apart.
        if (step > kMinorTickSpacing)
            for (int j = 1; j < kMinorTicks; ++j) {
                const float minor = x + static_cast<float>(j) * step / kMinorTicks;
                painter.drawLine(QLineF(minor, g.nMinorTickTop, minor, g.nRulerHeight));
            }
        // A one-day list ends at hour 23, so the closing 24 is added here, shifted left to stay
        // near the ruler's right edge.
        if (m_nZoomLevel == 0 && i == 23)
            label(i + 1,
                  QRect(static_cast<int>(static_cast<float>(i + 1) * step - 15), kLabelTop, 20,
                        g.nLabelHeight),
                  QStringLiteral("24"));
    }
}

void SyncTimeRuler::DrawBars(const RulerGeometry& g, int selectedWindow)
{
    // Short sets are padded with empty rows, which get a separator but no bar.
    const int rows = std::max(static_cast<int>(m_vecFiles.size()), g.nMinRows);
    m_pixBars = QPixmap(m_nRulerWidth, rows * g.nRowHeight);
    m_pixBars.fill(m_clr[BarAreaBackground]);
    QPainter painter(&m_pixBars);
    for (int i = 0; i < rows; ++i) {
        const int rowTop = g.nRowHeight * i;
        painter.setPen(m_clr[RowSeparator]);
        painter.drawLine(0, rowTop + g.nSeparatorY, m_nRulerWidth, rowTop + g.nSeparatorY);
        if (i >= static_cast<int>(m_vecBarPos.size()))
            continue;
        const QColor colour =
            m_vecFiles[i].nWndIndex == selectedWindow ? m_clr[SelectedBar] : m_clr[Bar];
        painter.setPen(colour);
        painter.setBrush(colour);
        const int x0 = static_cast<int>(std::ceil(m_vecBarPos[i].first * m_nRulerWidth));
        int x1 = static_cast<int>(std::ceil(m_vecBarPos[i].second * m_nRulerWidth));
        // A file shorter than one pixel can round to the same column at both ends; it still gets
        // one pixel to stay visible.
        if (x1 == x0)
            x1 = x0 + 1;
        const QRect bar(x0, rowTop + g.nBarTop, x1 - x0, g.nBarHeight);
        if (bar.width() <= 4)
            painter.fillRect(bar, colour);
        else
            painter.drawRoundedRect(bar, bar.width() <= 12 ? 2 : 4, bar.width() <= 12 ? 2 : 4);
    }
}

// Rounds down where DrawBars rounds up, so the column of a file's begin can lie one pixel left of
// its bar.
bool SyncTimeRuler::ColumnOf(const KNTR4_SYSTEM_TIME& time, int* column) const
{
    const KNTR4_SYSTEM_TIME t0 = SpanBegin();
    const KNTR4_SYSTEM_TIME t1 = SpanEnd();
    double fraction = 0;
    if (!CPlayHelper::GetPrecentByGlobalTime(&time, fraction, &t0, &t1))
        return false;
    *column = static_cast<int>(m_nRulerWidth * fraction);
    return true;
}

// In a view of 800 at offset 0, column 900 gives offset 105 and shows at 795. At offset 200,
// column 100 gives 95 and shows at 5.
int SyncTimeRuler::OffsetForColumn(int x, int value, int viewWidth, int minimum, int maximum)
{
    if (x < value - 5)
        return x - 5 <= minimum ? minimum : x - 5;
    if (x > value + viewWidth - 5)
        return x - viewWidth + 5 >= maximum ? x - viewWidth : x - viewWidth + 5;
    return value;
}

QString SyncTimeRuler::FileName(const SyncRulerFile& file)
{
    return CPlayHelper::GetFileNameFormPath(file.strFilePath);
}

QString SyncTimeRuler::FileLabel(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_vecFiles.size()))
        return QString();
    const SyncRulerFile& file = m_vecFiles[index];
    // The name goes in last, so a "%1" inside it is not taken for a placeholder.
    return QString("  %1.  %2").arg(file.nWndIndex + 1).arg(FileName(file));
}

// The Colour values double as the skin's indices, so their order must match the skin group.
// Pictures already drawn keep their old colours until the next Draw.
void SyncTimeRuler::ReadSkin(const SkinManager& skin, int group)
{
    for (int i = 0; i < ColourCount; ++i)
        m_clr[i] = skin.GetResColor(group, i);
    m_fontRuler = skin.GetResFont(group, kRulerFontIndex);
}
