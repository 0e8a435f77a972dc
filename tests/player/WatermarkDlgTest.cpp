// The watermark window: decoding of the record's fields, clearing, the refresh request of a visible
// window, and the record of a generated recording read through the real playback layer.
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include "CLanguageParser.h"
#include "CPlayWnd.h"
#include "CWatermarkDlg.h"
#include "OpenInfo.h"
#include "TestEnv.h"
#include "WatermarkInfo.h"

namespace {

// Builds watermark records by hand and checks what CWatermarkDlg makes of them, first as decoded
// text and then as label text. Decode is called without a window, while the window tests call
// Init, pass a record to ShowWatermarkInfo and read the labels back by object name. The last test
// takes its record from a playing CPlayWnd instead, so there the expected values come from the
// recording and not from Record.
constexpr int kWaitMs = 15000;

// Exactly three bytes are read from prefix, with no stop at a terminator, so the caller must
// supply at least three. A negative serial keeps its bit pattern through the cast: -5 is stored as
// 0xFFFFFFFB.
WatermarkInfo Record(uint32_t packedTime, int32_t serial, char marker, const char* prefix)
{
    WatermarkInfo info{};
    info.dwPackedTime = packedTime;
    info.dwDeviceSN = static_cast<uint32_t>(serial);
    const uint8_t mac[6] = {0x00, 0x0c, 0x29, 0xfa, 0x80, 0xff};
    std::copy(mac, mac + 6, info.byMac);
    info.byDeviceType = 200;
    info.byDeviceInfo = 7;
    info.byChannel = 33;
    info.bySNPrefixMarker = static_cast<uint8_t>(marker);
    std::copy(prefix, prefix + 3, info.bySNPrefix);
    return info;
}

// Seconds take bits 0-5, minutes 6-11, hours 12-16, the day 17-21, the month 22-25 and the years
// since 2000 bits 26-31. Nothing is range-checked, so too large a value would spill into the next
// field.
uint32_t Packed(int year, int mon, int day, int hour, int min, int sec)
{
    return uint32_t(year - 2000) << 26 | uint32_t(mon) << 22 | uint32_t(day) << 17 |
           uint32_t(hour) << 12 | uint32_t(min) << 6 | uint32_t(sec);
}

// The order of the names is the order of every expected list below. The labels are found by object
// name and used without a null check, so renaming one in the window breaks these tests.
QStringList Values(CWatermarkDlg& dlg)
{
    QStringList values;
    for (const char* name : {"Mac", "DeviceSN", "Chan", "GTime", "DeviceInfo", "DeviceType"})
        values << dlg.findChild<QLabel*>(QString("m_pLabelValue_") + name)->text();
    return values;
}

}  // namespace

class WatermarkDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void serialNumber_data();
    void serialNumber();
    void time_data();
    void time();
    void bytesAsShown();
    void zeroTimeClearsEverything();
    void onlyAVisibleWindowAsks();
    void recordOfAGeneratedRecording();
};

void WatermarkDlgTest::initTestCase()
{
    // QtTest runs this slot first and skips the test functions if it fails.
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void WatermarkDlgTest::serialNumber_data()
{
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("shown");
    // The digit in third place ends the prefix, and zeros fill up to nine characters: two letters
    // and seven digits.
    QTest::newRow("two letters fill nine") << 123 << "X"
                                           << "AB7"
                                           << "AB0000123";
    QTest::newRow("three letters") << 42 << "X"
                                   << "abc"
                                   << "abc000042";
    // Nine is a minimum width: two letters and nine digits give eleven characters.
    QTest::newRow("long number is not cut") << 123456789 << "X"
                                            << "AB\0"
                                            << "AB123456789";
    QTest::newRow("digit first: no prefix") << 123 << "X"
                                            << "1AB"
                                            << "123";
    QTest::newRow("other marker ignores letters") << 123 << "Y"
                                                  << "ABC"
                                                  << "123";
    QTest::newRow("negative keeps its sign") << -5 << "Z"
                                             << "ABC"
                                             << "-5";
}

void WatermarkDlgTest::serialNumber()
{
    QFETCH(int, serial);
    QFETCH(QString, marker);
    QFETCH(QString, prefix);
    QFETCH(QString, shown);
    // The QString made from "AB\0" ends at the zero byte, so the padding gives Record its third
    // byte back.
    const QByteArray bytes = prefix.toLatin1() + QByteArray(3, '\0');
    const WatermarkInfo info = Record(1, serial, marker.at(0).toLatin1(), bytes.constData());
    QCOMPARE(CWatermarkDlg::Decode(info).deviceSN, shown);
}

void WatermarkDlgTest::time_data()
{
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ordinary") << Packed(2018, 7, 5, 9, 3, 7) << "2018-07-05 09:03:07";
    // Each field at its maximum is printed as it is: year 2000 + 63, month 15, day 31, hour 31,
    // minute and second 63.
    QTest::newRow("all bits, unchecked") << 0xFFFFFFFFu << "2063-15-31 31:63:63";
    QTest::newRow("only bit 0") << 1u << "2000-00-00 00:00:01";
}

void WatermarkDlgTest::time()
{
    QFETCH(quint32, packed);
    QFETCH(QString, shown);
    QCOMPARE(CWatermarkDlg::Decode(Record(packed, 1, 0, "\0\0\0")).gTime, shown);
}

void WatermarkDlgTest::bytesAsShown()
{
    CWatermarkDlg dlg(nullptr);
    QVERIFY(dlg.Init());
    // The 1 ends the prefix after Q, so the Z is ignored and 77 is padded to eight digits.
    const WatermarkInfo info = Record(Packed(2020, 1, 2, 3, 4, 5), 77, 'X', "Q1Z");
    QVERIFY(dlg.ShowWatermarkInfo(&info));
    QCOMPARE(Values(dlg), (QStringList{"00:0c:29:fa:80:ff", "Q00000077", "33",
                                       "2020-01-02 03:04:05", "7", "200"}));
    // A null record is refused and leaves the earlier text in place.
    QVERIFY(!dlg.ShowWatermarkInfo(nullptr));
    QCOMPARE(Values(dlg).front(), QString("00:0c:29:fa:80:ff"));
}

void WatermarkDlgTest::zeroTimeClearsEverything()
{
    CWatermarkDlg dlg(nullptr);
    dlg.Init();
    const WatermarkInfo full = Record(5, 1, 'X', "ABC");
    dlg.ShowWatermarkInfo(&full);
    // Only the time is zero; the serial, MAC and other bytes are still set, yet all six labels
    // must become empty.
    const WatermarkInfo cleared = Record(0, 99, 'X', "ABC");
    QVERIFY(dlg.ShowWatermarkInfo(&cleared));
    QCOMPARE(Values(dlg), QStringList(6, QString()));
}

void WatermarkDlgTest::onlyAVisibleWindowAsks()
{
    CWatermarkDlg dlg(nullptr);
    dlg.Init();
    QSignalSpy asks(&dlg, &CWatermarkDlg::Sig_WatermarkTimer);
    QVERIFY(dlg.On_WatermarkTimer());
    QCOMPARE(asks.count(), 0);
    dlg.show();
    QTRY_VERIFY_WITH_TIMEOUT(asks.count() >= 1, kWaitMs);  // the window's own one-second timer
    dlg.hide();
    // Cleared after hiding, so requests made while the window was visible don't count.
    asks.clear();
    dlg.On_WatermarkTimer();
    QCOMPARE(asks.count(), 0);
}

void WatermarkDlgTest::recordOfAGeneratedRecording()
{
    CPlayWnd wnd(0, nullptr);
    wnd.resize(320, 240);
    OpenInfo info;
    info.strPath = QString::fromStdString(testenv::Fixture("recording_h264_ext.rec"));
    QVERIFY(wnd.Open(&info));
    QVERIFY(wnd.Play(false));
    WatermarkInfo record{};
    // Polled until a record with a nonzero time arrives, since a zero time would only clear the
    // labels.
    QTRY_VERIFY_WITH_TIMEOUT(wnd.GetWatermarkInfo(&record) && record.dwPackedTime != 0, kWaitMs);
    CWatermarkDlg dlg(nullptr);
    dlg.Init();
    QVERIFY(dlg.ShowWatermarkInfo(&record));
    QCOMPARE(Values(dlg), (QStringList{"00:1a:2b:3c:4d:5e", "AB123456789", "2",
                                       "2024-05-06 07:08:09", "4", "3"}));
    wnd.Close();
}

QTEST_MAIN(WatermarkDlgTest)
#include "WatermarkDlgTest.moc"
