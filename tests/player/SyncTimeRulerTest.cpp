// The synchronized-play ruler model: its label lists per zoom level, the spans it refuses, how it
// thins labels that would not fit, the bars' geometry in the drawn picture, and the scroll rule
// that keeps the play position in view.
#include <QtTest>

#include "FakeSyncPlayHost.h"
#include "SkinManager.h"
#include "SyncTimeRuler.h"

namespace {

// Checks the ruler model without any window: each test makes its own ruler, so nothing is shared
// between them. Files go in first, because the number of days they span decides how many labels
// are built, and width and drawing follow. Label thinning and the scroll rule are static
// functions, checked from tables of inputs and results. The drawing test reads single pixels back
// from the picture, at columns computed from seconds of the day.
constexpr RulerGeometry kWindowed = {32, 17, 20, 27, 33, 3, 32, 4, 24};

FILE_INFO_SYNC Range(const KNTR4_SYSTEM_TIME& begin, const KNTR4_SYSTEM_TIME& end)
{
    return FILE_INFO_SYNC{begin, end};
}

SyncRulerFile File(int window, const char* path, const KNTR4_SYSTEM_TIME& begin,
                   const KNTR4_SYSTEM_TIME& end)
{
    SyncRulerFile file;
    file.nWndIndex = window;
    file.strFilePath = path;
    file.stBeginTime = begin;
    file.stEndTime = end;
    return file;
}

// A ruler over 2024-03-05 (one day) holding `files`.
bool LoadDay(SyncTimeRuler& ruler, const std::vector<SyncRulerFile>& files)
{
    // The first and last entries give the span, so the list must not be empty and should be in
    // time order.
    const FILE_INFO_SYNC first = Range(files.front().stBeginTime, files.front().stEndTime);
    const FILE_INFO_SYNC last = Range(files.back().stBeginTime, files.back().stEndTime);
    // The day count comes from SetFiles, so the scales are built after it and skipped if it
    // refuses the span.
    return ruler.SetFiles(files, first, last) && ruler.BuildRulerScales(ruler.DayCount());
}

}  // namespace

class SyncTimeRulerTest : public QObject {
    Q_OBJECT

private slots:
    void labelsPerZoomLevel();
    void labelsRunOnPastMidnight();
    void zoomLevelsAndWidthCap_data();
    void zoomLevelsAndWidthCap();
    void refusedSpans();
    void labelStride_data();
    void labelStride();
    void barPositionsAndGeometry();
    void offsetForColumn_data();
    void offsetForColumn();
};

void SyncTimeRulerTest::labelsPerZoomLevel()
{
    SyncTimeRuler ruler;
    QVERIFY(LoadDay(ruler, {File(0, "/r/a.mp4", RecorderTime(2024, 3, 5, 6, 0, 0),
                                 RecorderTime(2024, 3, 5, 12, 0, 0))}));
    QCOMPARE(ruler.DayCount(), 1);
    // One day gives 24, 48, 144 or 288 labels, a step of 60, 30, 10 or 5 minutes. Mark 287 at
    // level 3 is 287 * 5 = 1435 minutes, or 23:55. Level 0 shows bare hours, the others full
    // times.
    const struct {
        int level;
        int count;
        int mark;
        const char* text;
    } cases[] = {
        {0, 24, 0, "0"},           {0, 24, 23, "23"},         {1, 48, 0, "00:00:00"},
        {1, 48, 1, "00:30:00"},    {1, 48, 2, "01:00:00"},    {1, 48, 47, "23:30:00"},
        {2, 144, 1, "00:10:00"},   {2, 144, 143, "23:50:00"}, {3, 288, 1, "00:05:00"},
        {3, 288, 287, "23:55:00"},
    };
    for (const auto& c : cases) {
        QCOMPARE(ruler.Labels(c.level).size(), c.count);
        QCOMPARE(ruler.Labels(c.level).at(c.mark), QString(c.text));
    }
}

void SyncTimeRulerTest::labelsRunOnPastMidnight()
{
    SyncTimeRuler ruler;
    // Only 28 hours long, but it touches three calendar days, and whole days are what the ruler
    // covers.
    QVERIFY(LoadDay(ruler, {File(0, "/r/a.mp4", RecorderTime(2024, 2, 28, 22, 0, 0),
                                 RecorderTime(2024, 3, 1, 2, 0, 0))}));
    QCOMPARE(ruler.DayCount(), 3);  // across the leap day
    QCOMPARE(ruler.Labels(0).size(), 72);
    // Hour labels keep counting past midnight, while the time labels below start again at
    // 00:00:00.
    QCOMPARE(ruler.Labels(0).at(24), QString("24"));
    QCOMPARE(ruler.Labels(0).at(71), QString("71"));
    QCOMPARE(ruler.Labels(1).at(48), QString("00:00:00"));
    // Day two begins at mark 288. Thirteen steps of 5 minutes further is 65 minutes, hence 01:05.
    QCOMPARE(ruler.Labels(3).at(288 + 13), QString("01:05:00"));
}

void SyncTimeRulerTest::zoomLevelsAndWidthCap_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("width");
    // The rows pin both edges of each level: 1 and 3, 4 and 11, 12 and 45, 46 and 50. Level -1
    // marks a refused zoom, which leaves the width at the base. Otherwise the width is 800 * zoom,
    // capped at 30000: 12 gives 9600, while 45 would give 36000 and is cut.
    QTest::newRow("0") << 0 << -1 << 800;
    QTest::newRow("1") << 1 << 0 << 800;
    QTest::newRow("3") << 3 << 0 << 2400;
    QTest::newRow("4") << 4 << 1 << 3200;
    QTest::newRow("11") << 11 << 1 << 8800;
    QTest::newRow("12") << 12 << 2 << 9600;
    QTest::newRow("45") << 45 << 2 << 30000;
    QTest::newRow("46") << 46 << 3 << 30000;
    QTest::newRow("50") << 50 << 3 << 30000;
    QTest::newRow("51") << 51 << -1 << 800;
}

void SyncTimeRulerTest::zoomLevelsAndWidthCap()
{
    QFETCH(int, zoom);
    QFETCH(int, level);
    QFETCH(int, width);
    SyncTimeRuler ruler;
    ruler.SetBaseWidth(800);
    QCOMPARE(SyncTimeRuler::ZoomLevelOf(zoom), level);
    QCOMPARE(ruler.SetZoom(zoom), level >= 0);
    QCOMPARE(ruler.RulerWidth(), width);
    // Zoom multiplies the base width and must not overwrite it, or repeated zooming would
    // compound.
    QCOMPARE(ruler.BaseWidth(), 800);
}

void SyncTimeRulerTest::refusedSpans()
{
    SyncTimeRuler ruler;
    const KNTR4_SYSTEM_TIME march5 = RecorderTime(2024, 3, 5, 6, 0, 0);
    const std::vector<SyncRulerFile> files = {File(0, "/r/a.mp4", march5, march5)};
    // The second range ends on the day before the first begins: no span at all.
    QVERIFY(!ruler.SetFiles(
        files, Range(march5, march5),
        Range(RecorderTime(2024, 3, 4, 1, 0, 0), RecorderTime(2024, 3, 4, 2, 0, 0))));
    QVERIFY(ruler.BarPositions().empty());
    // A bogus recorder time far in the past would ask for thousands of days of labels.
    QVERIFY(!ruler.SetFiles(files, Range(RecorderTime(1998, 1, 1, 0, 0, 0), march5),
                            Range(march5, march5)));
    // Neither refused span may leave its day count behind. The 1998 one would cover 9561 days,
    // over 2.7 million labels at level 3.
    QCOMPARE(ruler.DayCount(), 1);
    // The builder checks its argument itself, so a bad count is refused even without going through
    // SetFiles.
    QVERIFY(!ruler.BuildRulerScales(9500));
    QVERIFY(!ruler.BuildRulerScales(0));
    // A month is still drawn, label by label.
    QVERIFY(ruler.SetFiles(files, Range(RecorderTime(2024, 2, 4, 0, 0, 0), march5),
                           Range(march5, march5)));
    QCOMPARE(ruler.DayCount(), 31);
    QVERIFY(ruler.BuildRulerScales(31));
    QCOMPARE(ruler.Labels(3).size(), 31 * 288);
}

void SyncTimeRulerTest::labelStride_data()
{
    // The fetched type must match the column's, so the steps are float literals and float
    // divisions.
    QTest::addColumn<float>("step");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("stride");
    // The stride is the smallest number of steps that gives a label enough room: 20 pixels for
    // hours, 60 for times. A week over 1000 pixels has steps of 5.95; three make 17.9, too little,
    // and four make 23.8. At 3.36, 17 steps give 57.1 and 18 give 60.5.
    QTest::newRow("hours fit") << 40.0f << 0 << 1;
    QTest::newRow("hours just fit") << 20.0f << 0 << 1;
    QTest::newRow("hours crowded") << 19.9f << 0 << 2;
    QTest::newRow("month of hours") << 30000.0f / (31 * 24) << 0 << 1;
    QTest::newRow("week at view width") << 1000.0f / (7 * 24) << 0 << 4;
    QTest::newRow("times fit") << 60.0f << 1 << 1;
    QTest::newRow("times crowded") << 3.36f << 3 << 18;
}

void SyncTimeRulerTest::labelStride()
{
    QFETCH(float, step);
    QFETCH(int, level);
    QFETCH(int, stride);
    QCOMPARE(SyncTimeRuler::LabelStride(step, level), stride);
}

void SyncTimeRulerTest::barPositionsAndGeometry()
{
    SyncTimeRuler ruler;
    ruler.ReadSkin(*SkinManager::GetInstance(), 18);
    const QColor background = SkinManager::GetInstance()->GetResColor(18, 1);
    const QColor separator = SkinManager::GetInstance()->GetResColor(18, 4);
    const QColor bar = SkinManager::GetInstance()->GetResColor(18, 5);
    const QColor selected = SkinManager::GetInstance()->GetResColor(18, 6);
    // With equal colours the checks on the selected window's bar would prove nothing.
    QVERIFY(bar != selected);
    // Two overlapping files, a 2-minute one (a narrow plain bar) and a 5-second one (under one
    // pixel, drawn as one).
    const std::vector<SyncRulerFile> files = {
        File(0, "/r/a.mp4", RecorderTime(2024, 3, 5, 6, 0, 0), RecorderTime(2024, 3, 5, 12, 0, 0)),
        File(3, "/r/b.mp4", RecorderTime(2024, 3, 5, 9, 0, 0), RecorderTime(2024, 3, 5, 18, 0, 0)),
        File(5, "/r/c.mp4", RecorderTime(2024, 3, 5, 20, 0, 0), RecorderTime(2024, 3, 5, 20, 2, 0)),
        File(7, "/r/d.mp4", RecorderTime(2024, 3, 5, 22, 0, 0), RecorderTime(2024, 3, 5, 22, 0, 5)),
    };
    QVERIFY(LoadDay(ruler, files));
    const float day = 86399.0f;
    QCOMPARE(ruler.BarPositions().size(), size_t{4});
    // A bar is kept as begin and end fractions of the span, independent of any width, so zooming
    // needs no new positions.
    QCOMPARE(ruler.BarPositions()[0].first, 21600.0f / day);
    QCOMPARE(ruler.BarPositions()[1].second, 64800.0f / day);
    ruler.SetBaseWidth(1000);
    // The 3 is a window index, not a list position: it picks the second file, whose window is 3,
    // while the fourth file stays in the plain colour.
    QVERIFY(ruler.Draw(kWindowed, 3));
    const QImage image = ruler.BarImage().toImage();
    QCOMPARE(image.size(), QSize(1000, 4 * 33));
    QCOMPARE(ruler.RulerImage().size(), QSize(1000, 32));
    // File 0: columns 250..500 of row 0, rows 4..27, rounded corners.
    const int x0 = static_cast<int>(std::ceil(21600.0 / day * 1000));
    const int x1 = static_cast<int>(std::ceil(43200.0 / day * 1000));
    QCOMPARE(image.pixelColor(x0 + 10, 16), bar);
    QCOMPARE(image.pixelColor(x1 - 1, 16), bar);
    QCOMPARE(image.pixelColor(x1 + 1, 16), background);
    QCOMPARE(image.pixelColor(x0 + 10, 3), background);
    QCOMPARE(image.pixelColor(x0 + 10, 4 + 23), bar);
    QVERIFY(image.pixelColor(x0, 4) != bar);  // the rounded corner
    // Rows are 33 pixels high, and the last line of each, here y = 32, is the separator.
    QCOMPARE(image.pixelColor(5, 32), separator);
    // File 1 belongs to the selected window.
    QCOMPARE(image.pixelColor(700, 33 + 16), selected);
    // File 2: a plain rectangle of ceil(20:02) - ceil(20:00) pixels, corners included.
    const int c0 = static_cast<int>(std::ceil(72000.0 / day * 1000));
    const int c1 = static_cast<int>(std::ceil(72120.0 / day * 1000));
    QVERIFY(c1 - c0 <= 4 && c1 > c0);
    QCOMPARE(image.pixelColor(c0, 66 + 4), bar);
    QCOMPARE(image.pixelColor(c1, 66 + 16), background);
    // File 3: one pixel wide.
    const int d0 = static_cast<int>(std::ceil(79200.0f / day * 1000));
    QCOMPARE(image.pixelColor(d0, 99 + 16), bar);
    QCOMPARE(image.pixelColor(d0 + 1, 99 + 16), background);
    QCOMPARE(image.pixelColor(d0 - 1, 99 + 16), background);
    // One file still gives three rows.
    QVERIFY(LoadDay(ruler, {files[0]}));
    // Same file and width as before, so x0 still holds. Window 0 is selected this time and the bar
    // changes colour.
    ruler.SetBaseWidth(1000);
    QVERIFY(ruler.Draw(kWindowed, 0));
    QCOMPARE(ruler.BarImage().height(), 99);
    QCOMPARE(ruler.BarImage().toImage().pixelColor(x0 + 10, 16), selected);
}

void SyncTimeRulerTest::offsetForColumn_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("offset");
    // A view 800 wide.
    QTest::newRow("in view") << 100 << 0 << 0 << 0;
    // Moving right aims for x - 800 + 5, a 5-pixel margin. Here that is 3, beyond the maximum of
    // 0, so the margin is dropped: 798 - 800 = -2. Column 7999 likewise gives 7199 instead of
    // 7204, while 1000 fits and gives 205.
    QTest::newRow("right end at zoom 1") << 798 << 0 << 0 << -2;
    QTest::newRow("past the right edge") << 1000 << 0 << 7200 << 205;
    QTest::newRow("near the scroll end") << 7999 << 0 << 7200 << 7199;
    // Moving left aims for x - 5, but not below the minimum: 100 gives 95, and 3 gives 0. Column
    // 496 is just 4 pixels left of the view, within the margin, so nothing moves.
    QTest::newRow("left of the view") << 100 << 500 << 7200 << 95;
    QTest::newRow("near the start") << 3 << 500 << 7200 << 0;
    QTest::newRow("inside the margin") << 496 << 500 << 7200 << 500;
}

void SyncTimeRulerTest::offsetForColumn()
{
    QFETCH(int, x);
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(int, offset);
    QCOMPARE(SyncTimeRuler::OffsetForColumn(x, value, 800, 0, maximum), offset);
}

QTEST_MAIN(SyncTimeRulerTest)
#include "SyncTimeRulerTest.moc"
