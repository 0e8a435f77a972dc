// CPlayHelper's recorder-time, path and text helpers.
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "CPlayHelper.h"

namespace {

// Arguments follow the order of the struct's fields; those left out are 0, so T(2024, 1, 1) is
// midnight.
KNTR4_SYSTEM_TIME T(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return {y, mo, d, h, mi, s, ms};
}

QString Text(const KNTR4_SYSTEM_TIME& t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", t.dwYear, t.dwMon, t.dwDay,
                             t.dwHour, t.dwMin, t.dwSec, t.dwMs);
}

}  // namespace

// Lets addColumn and QFETCH hold the struct.
Q_DECLARE_METATYPE(KNTR4_SYSTEM_TIME)

class PlayHelperTest : public QObject {
    Q_OBJECT

private slots:
    void validity_data();
    void validity();
    void spans_data();
    void spans();
    void addMinuteCarries_data();
    void addMinuteCarries();
    void fractionRoundTrip_data();
    void fractionRoundTrip();
    void paths_data();
    void paths();
    void filesOnDisk();
    void texts();
};

void PlayHelperTest::validity_data()
{
    QTest::addColumn<KNTR4_SYSTEM_TIME>("time");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ordinary") << T(2024, 5, 6, 7, 8, 9, 10) << true;
    QTest::newRow("leap day") << T(2024, 2, 29) << true;
    QTest::newRow("no leap day") << T(2023, 2, 29) << false;
    QTest::newRow("month 13") << T(2024, 13, 1) << false;
    QTest::newRow("hour 24") << T(2024, 1, 1, 24) << false;
    QTest::newRow("ms 1000") << T(2024, 1, 1, 0, 0, 0, 1000) << false;
    // One second before the start of 1970, where Unix time begins.
    QTest::newRow("before 1970") << T(1969, 12, 31, 23, 59, 59) << false;
    QTest::newRow("player default 1998") << T(1998, 1, 1) << true;
}

void PlayHelperTest::validity()
{
    QFETCH(KNTR4_SYSTEM_TIME, time);
    QFETCH(bool, valid);
    QCOMPARE(CPlayHelper::IsSystemTimeValid(&time), valid);
    // An invalid time gives the stamp 0, so a stamp other than 0 is expected for exactly the valid
    // rows.
    QCOMPARE(CPlayHelper::GetGlobalTimeStamp(&time) != 0, valid);
    QVERIFY(!CPlayHelper::IsSystemTimeValid(nullptr));
}

void PlayHelperTest::spans_data()
{
    QTest::addColumn<KNTR4_SYSTEM_TIME>("a");
    QTest::addColumn<KNTR4_SYSTEM_TIME>("b");
    QTest::addColumn<bool>("early");
    QTest::addColumn<qulonglong>("ms");
    QTest::addColumn<qulonglong>("seconds");
    QTest::addColumn<int>("days");
    QTest::newRow("equal") << T(2024, 1, 1, 10) << T(2024, 1, 1, 10) << false << 0ull << 0ull << 0;
    // From 10:00:00.500 to 10:00:02.000 is 1500 ms. Seconds are cut and not rounded, so the answer
    // is 1 and not 2.
    QTest::newRow("1.5 s") << T(2024, 1, 1, 10, 0, 0, 500) << T(2024, 1, 1, 10, 0, 2) << true
                           << 1500ull << 1ull << 0;
    // Days count changes of date and not periods of 24 hours: two seconds across midnight make one
    // day.
    QTest::newRow("over midnight")
        << T(2024, 1, 1, 23, 59, 59) << T(2024, 1, 2, 0, 0, 1) << true << 2000ull << 2ull << 1;
    // One day to 1 February and 29 more through the leap month make 30 days; times 86400 that is
    // 2592000 seconds.
    QTest::newRow("month end") << T(2024, 1, 31) << T(2024, 3, 1) << true << 2592000000ull
                               << 2592000ull << 30;
    // Backwards and invalid pairs give 0 like equal times, so a span of 0 alone does not tell a
    // caller which case it has.
    QTest::newRow("backwards") << T(2024, 1, 2) << T(2024, 1, 1) << false << 0ull << 0ull << 0;
    QTest::newRow("invalid") << T(2024, 2, 30) << T(2024, 3, 1) << false << 0ull << 0ull << 0;
}

void PlayHelperTest::spans()
{
    QFETCH(KNTR4_SYSTEM_TIME, a);
    QFETCH(KNTR4_SYSTEM_TIME, b);
    QFETCH(bool, early);
    QFETCH(qulonglong, ms);
    QFETCH(qulonglong, seconds);
    QFETCH(int, days);
    QCOMPARE(CPlayHelper::IsOneTimeEarly(&a, &b), early);
    // QCOMPARE wants the same type on both sides, and uint64_t is not qulonglong on every
    // platform.
    QCOMPARE(qulonglong(CPlayHelper::GetTimeSpanMS(&a, &b)), ms);
    QCOMPARE(qulonglong(CPlayHelper::GetTimeSpan_Second(&a, &b)), seconds);
    QCOMPARE(CPlayHelper::GetTimeSpan_Day(&a, &b), days);
}

void PlayHelperTest::addMinuteCarries_data()
{
    QTest::addColumn<KNTR4_SYSTEM_TIME>("time");
    QTest::addColumn<QString>("after");
    QTest::newRow("plain") << T(2024, 5, 6, 7, 8, 9, 10) << "2024-05-06 07:09:09.010";
    QTest::newRow("hour") << T(2024, 5, 6, 7, 59) << "2024-05-06 08:00:00.000";
    QTest::newRow("day") << T(2024, 5, 6, 23, 59) << "2024-05-07 00:00:00.000";
    // The carry has to know the length of the month: 29 February exists in 2024, and the minute
    // after it belongs to 1 March.
    QTest::newRow("leap month") << T(2024, 2, 29, 23, 59) << "2024-03-01 00:00:00.000";
    QTest::newRow("year") << T(2023, 12, 31, 23, 59, 30) << "2024-01-01 00:00:30.000";
}

void PlayHelperTest::addMinuteCarries()
{
    QFETCH(KNTR4_SYSTEM_TIME, time);
    QFETCH(QString, after);
    // Changes the time in place and adds a single minute; seconds and milliseconds stay, as the
    // "plain" and "year" rows show.
    QVERIFY(CPlayHelper::AddGlobalTime(&time, RULER_GRADE_MINUTE));
    QCOMPARE(Text(time), after);
    // 3 is not a grade that can be added, and the refusal must leave the time as the first call
    // made it.
    QVERIFY(!CPlayHelper::AddGlobalTime(&time, 3));
    QCOMPARE(Text(time), after);
}

void PlayHelperTest::fractionRoundTrip_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("time");
    QTest::newRow("begin") << 0.0 << true << "2024-01-01 00:00:00.000";
    QTest::newRow("quarter") << 0.25 << true << "2024-01-01 06:00:00.000";
    QTest::newRow("end") << 1.0 << true << "2024-01-01 23:59:59.000";
    QTest::newRow("below") << -0.01 << false << "";
    QTest::newRow("above") << 1.01 << false << "";
    // NaN compares false with both bounds, so a test for "below 0 or above 1" alone would let it
    // through.
    QTest::newRow("nan") << std::nan("") << false << "";
}

void PlayHelperTest::fractionRoundTrip()
{
    QFETCH(double, fraction);
    QFETCH(bool, ok);
    QFETCH(QString, time);
    // The synchronized-play scale: a day from 00:00:00.000 to 23:59:59.000.
    const KNTR4_SYSTEM_TIME begin = T(2024, 1, 1);
    // The scale ends at 23:59:59, so it is 86399 seconds long and not 86400.
    const KNTR4_SYSTEM_TIME end = T(2024, 1, 1, 23, 59, 59);
    KNTR4_SYSTEM_TIME out{};
    QCOMPARE(CPlayHelper::GetGlobalTimeByPrecent(fraction, &out, &begin, &end), ok);
    if (!ok)
        return;
    // 86399 / 4 is 21599.75 seconds, which is 5 hours, 59 minutes, 59 seconds and 750 ms. This
    // takes the place of the row's 06:00, a quarter of a full day.
    if (fraction == 0.25)
        time = Text(T(2024, 1, 1, 5, 59, 59, 750));  // a quarter of 86399 s
    QCOMPARE(Text(out), time);
    double back = -1;
    QVERIFY(CPlayHelper::GetPrecentByGlobalTime(&out, back, &begin, &end));
    // One millisecond is about 1.2e-8 of this scale, so the tolerance does not forgive an error of
    // even a single millisecond.
    QVERIFY(std::abs(back - fraction) < 1e-9);
}

void PlayHelperTest::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::newRow("slashes") << "/data/rec/a.mp4"
                             << "a.mp4"
                             << "/data/rec";
    // Backslashes also separate folders, and the folder comes back with forward slashes.
    QTest::newRow("backslashes") << "C:\\rec\\b.ps"
                                 << "b.ps"
                                 << "C:/rec";
    // For a file in the root the folder is the slash itself; an empty folder is the answer for a
    // bare name.
    QTest::newRow("root") << "/c.ts"
                          << "c.ts"
                          << "/";
    QTest::newRow("bare name") << "d.rec"
                               << "d.rec"
                               << "";
}

void PlayHelperTest::paths()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QCOMPARE(CPlayHelper::GetFileNameFormPath(path), name);
    QCOMPARE(CPlayHelper::GetFolderFromPath(path), folder);
    // The joined path has one slash between the parts, whether neither side brings one, the folder
    // does or the name does. Backslashes within the name are turned as well.
    QCOMPARE(CPlayHelper::LinkFolderAndFileName("/out", "sub\\x.bmp"), QString("/out/sub/x.bmp"));
    QCOMPARE(CPlayHelper::LinkFolderAndFileName("/out/", "x.bmp"), QString("/out/x.bmp"));
    QCOMPARE(CPlayHelper::LinkFolderAndFileName("/out", "/x.bmp"), QString("/out/x.bmp"));
}

void PlayHelperTest::filesOnDisk()
{
    QTemporaryDir dir;
    // The content will be five digits and no media, so CheckFile can accept this file only by its
    // name, and in upper case too.
    const QString media = dir.filePath("clip.MP4");
    const QString text = dir.filePath("notes.txt");
    const QString header = dir.filePath("recording.bin");
    // Each file is closed at the end of its turn, so the five bytes are on disk before the size is
    // asked for.
    for (const QString& path : {media, text}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("12345");
    }
    QFile file(header);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("QXVB") + QByteArray(36, '\0'));
    // This QFile lives until the end of the function, so without the close the header might still
    // sit in its buffer when CheckFile reads the file.
    file.close();

    bool exists = false;
    QVERIFY(CPlayHelper::IsFileExist(media, &exists) && exists);
    // A folder is not a file: the call returns false and also sets the flag, which the line before
    // had made true.
    QVERIFY(!CPlayHelper::IsFileExist(dir.path(), &exists) && !exists);
    QVERIFY(CPlayHelper::CheckFile(media));
    QVERIFY(!CPlayHelper::CheckFile(text));
    QVERIFY(CPlayHelper::CheckFile(header));  // our media header, whatever the name
    QVERIFY(!CPlayHelper::CheckFile(dir.filePath("missing.mp4")));
    uint64_t size = 0;
    QVERIFY(CPlayHelper::GetFileDiskSize(media, size));
    QCOMPARE(size, uint64_t(5));
    QVERIFY(!CPlayHelper::GetFileDiskSize(dir.filePath("missing"), size));
    uint64_t freeBytes = 0;
    // None of these three folders exists, yet the free space must be found, so a target can be
    // checked before its folders are made.
    QVERIFY(CPlayHelper::GetDiskFreeSpaceW(dir.filePath("Screenshot/not/yet"), &freeBytes));
    QVERIFY(freeBytes > 0);
    QVERIFY(!CPlayHelper::GetDiskFreeSpaceW("", &freeBytes));
}

void PlayHelperTest::texts()
{
    char buffer[8];
    QVERIFY(CPlayHelper::UnicodeToAscii("abc", buffer, sizeof(buffer)));
    QCOMPARE(QByteArray(buffer), QByteArray("abc"));
    // The bytes are UTF-8, three for each of these characters. Two characters and the closing zero
    // take 7 of the 8 bytes.
    QVERIFY(CPlayHelper::UnicodeToAscii(QString::fromUtf8("中文"), buffer, sizeof(buffer)));
    // Three characters need 10 bytes with the closing zero, and the call refuses them instead of
    // cutting the text.
    QVERIFY(!CPlayHelper::UnicodeToAscii(QString::fromUtf8("中文字"), buffer, sizeof(buffer)));
    QString out;
    QVERIFY(CPlayHelper::AsciiToUnicode("\xE4\xB8\xAD", out));
    QCOMPARE(out, QString::fromUtf8("中"));
    // In this direction a long text is cut to the limit and the call still succeeds.
    QVERIFY(CPlayHelper::AsciiToUnicode(QByteArray(2000, 'x').constData(), out));
    QCOMPARE(out.size(), CPlayHelper::kMaxTextCharacters);
    QLabel label;
    // 40 pixels cannot hold 200 letters, so the label must end up with a shorter text.
    label.resize(40, 20);
    QVERIFY(CPlayHelper::SetTextLabelElidedText(&label, QString(200, 'w')));
    QVERIFY(label.text().size() < 200);
    QVERIFY(!CPlayHelper::SetTextLabelElidedText(nullptr, "x"));
}

QTEST_MAIN(PlayHelperTest)
#include "PlayHelperTest.moc"
