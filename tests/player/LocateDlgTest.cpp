// The locate dialogs: texts and accepted range of the number dialog per mode, and the absolute-time
// dialog's range check at whole seconds. Nothing out of range is ever reported.
#include <QDateTimeEdit>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "CLanguageParser.h"
#include "CLocateDlg.h"
#include "DialogTestSupport.h"
#include "LocateGlobalTimeDlg.h"

namespace {

// Drives the number dialog and the absolute-time dialog without showing either: each test sets the
// range, puts a value into a child widget found by its object name and calls On_OK directly. An
// accepted value is observed through the dialog's locate signal, a refusal through the messages
// that TakeRefusals hands back. The data functions feed rows to the test functions of the same
// name. Strings are loaded once before the first test, because label and message texts are
// compared literally.
KNTR4_SYSTEM_TIME Time(int year, int mon, int day, int hour, int min, int sec, int ms = 0)
{
    return KNTR4_SYSTEM_TIME{year, mon, day, hour, min, sec, ms};
}

// The label must exist under this object name, since the result of findChild is dereferenced
// directly.
QString Text(QWidget& dlg, const char* name)
{
    return dlg.findChild<QLabel*>(name)->text();
}

}  // namespace

class LocateDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void numberTextsFollowTheMode_data();
    void numberTextsFollowTheMode();
    void numberRange_data();
    void numberRange();
    void secondModeCallReplacesValidator();
    void globalTimeShowsTheRange();
    void globalTimeRange_data();
    void globalTimeRange();
    void globalTimeRefusesNullRange();
};

void LocateDlgTest::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without its
    // texts.
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void LocateDlgTest::cleanup()
{
    // Runs after failed tests too. A message left over from one row would otherwise be counted in
    // the next row's check for exactly one refusal.
    dialogtest::TakeRefusals();
}

// The maximum is a count, so the last valid number is one less: 250 frames give 0~249.
void LocateDlgTest::numberTextsFollowTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("range");
    QTest::newRow("seconds") << 0 << 3600 << "(Second 0~3599)";
    QTest::newRow("frames") << 1 << 250 << "(Frame 0~249)";
    QTest::newRow("initial maximum") << 0 << 1 << "(Second 0~0)";
    // With a count of 0 the upper bound becomes 0 - 1 = -1; SetLocateMode still succeeds and the
    // label shows that bound as it is.
    QTest::newRow("empty file") << 1 << 0 << "(Frame 0~-1)";
}

void LocateDlgTest::numberTextsFollowTheMode()
{
    QFETCH(int, mode);
    QFETCH(int, maximum);
    QFETCH(QString, range);
    CLocateDlg dlg(nullptr);
    QVERIFY(dlg.Init());
    QVERIFY(dlg.SetLocateMode(mode, maximum));
    QCOMPARE(Text(dlg, "m_pLabelRange"), range);
    const auto* validator = qobject_cast<const QIntValidator*>(
        dlg.findChild<QLineEdit*>("m_pEditInputNum")->validator());
    // The cast gives null for a missing validator or one of another type, so this has to come
    // before top() is read.
    QVERIFY(validator);
    QCOMPARE(validator->top(), maximum - 1);
    QCOMPARE(dlg.findChild<QLineEdit*>("m_pEditInputNum")->contextMenuPolicy(), Qt::NoContextMenu);
}

void LocateDlgTest::numberRange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("typed");
    // A negative marker cannot clash with a real result, because valid numbers start at 0.
    QTest::addColumn<int>("located");  // -1: refused
    QTest::addColumn<QString>("refusal");
    QTest::newRow("first second") << 0 << 3600 << "0" << 0 << "";
    QTest::newRow("last second") << 0 << 3600 << "3599" << 3599 << "";
    QTest::newRow("past the end") << 0 << 3600 << "5000" << -1 << "valid range";
    QTest::newRow("empty, time") << 0 << 3600 << "" << -1 << "Please set the time.";
    QTest::newRow("empty, frame") << 1 << 100 << "" << -1 << "Please enter a frame number!";
    QTest::newRow("frame past the end") << 1 << 100 << "100" << -1 << "valid range";
    QTest::newRow("only frame of one") << 2 << 1 << "0" << 0 << "";
    // A count of 0 leaves no valid number, so even 0 is refused.
    QTest::newRow("nothing to locate") << 1 << 0 << "0" << -1 << "valid range";
}

void LocateDlgTest::numberRange()
{
    QFETCH(int, mode);
    QFETCH(int, maximum);
    QFETCH(QString, typed);
    QFETCH(int, located);
    QFETCH(QString, refusal);
    CLocateDlg dlg(nullptr);
    dlg.Init();
    dlg.SetLocateMode(mode, maximum);
    // Has to be attached before On_OK, which emits the signal during the call.
    QSignalSpy spy(&dlg, &CLocateDlg::Sig_PlayLocate);
    // Unlike typing, setText keeps text that the validator rejects, so 5000 reaches On_OK and
    // exercises the check made there.
    dlg.findChild<QLineEdit*>("m_pEditInputNum")->setText(typed);
    const bool closed = dlg.On_OK();
    const QStringList shown = dialogtest::TakeRefusals();
    if (located < 0) {
        QVERIFY(!closed);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.front().contains(refusal), qPrintable(shown.front()));
    } else {
        QVERIFY(closed);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.front().at(0).toInt(), mode);
        QCOMPARE(spy.front().at(1).toInt(), located);
        QVERIFY(shown.isEmpty());
    }
}

void LocateDlgTest::secondModeCallReplacesValidator()
{
    CLocateDlg dlg(nullptr);
    dlg.Init();
    dlg.SetLocateMode(0, 60);
    dlg.SetLocateMode(1, 500);
    QVERIFY(Text(dlg, "m_pLabelRange").contains("0~499"));
    QVERIFY(Text(dlg, "m_pLabelRange").contains("Frame"));
    QSignalSpy spy(&dlg, &CLocateDlg::Sig_PlayLocate);
    // 499 is past the first call's last value, 59, so accepting it shows that the second call's
    // limit is in force.
    dlg.findChild<QLineEdit*>("m_pEditInputNum")->setText("499");
    QVERIFY(dlg.On_OK());
    QCOMPARE(spy.front().at(1).toInt(), 499);
}

void LocateDlgTest::globalTimeShowsTheRange()
{
    LocateGlobalTimeDlg dlg(nullptr);
    QVERIFY(dlg.Init());
    const auto begin = Time(2018, 7, 2, 8, 5, 0, 420);
    const auto end = Time(2018, 7, 2, 9, 0, 59);
    QVERIFY(dlg.SetTimeRange(&begin, &end));
    QCOMPARE(Text(dlg, "m_pLabelRangeBegin"), QString("Begin: 2018/07/02 08:05:00"));
    QCOMPARE(Text(dlg, "m_pLabelRangeEnd"), QString("End: 2018/07/02 09:00:59"));
    auto* edit = dlg.findChild<QDateTimeEdit*>("m_pDateTimeEdit");
    // The editor starts at the beginning of the range with the 420 ms dropped, since the expected
    // value has none.
    QCOMPARE(edit->dateTime(), QDateTime(QDate(2018, 7, 2), QTime(8, 5, 0)));
    QCOMPARE(edit->displayFormat(), QString("yyyy/M/d HH:mm:ss"));
}

void LocateDlgTest::globalTimeRange_data()
{
    QTest::addColumn<QDateTime>("chosen");
    QTest::addColumn<bool>("accepted");
    const QDate day(2018, 7, 2);
    // 08:05:00.000 lies before the bound 08:05:00.420, so it is accepted only if the comparison
    // ignores milliseconds.
    QTest::newRow("begin, whose bound carries milliseconds")
        << QDateTime(day, QTime(8, 5, 0)) << true;
    QTest::newRow("end") << QDateTime(day, QTime(9, 0, 59)) << true;
    QTest::newRow("inside") << QDateTime(day, QTime(8, 30, 0)) << true;
    QTest::newRow("a second early") << QDateTime(day, QTime(8, 4, 59)) << false;
    QTest::newRow("a second late") << QDateTime(day, QTime(9, 1, 0)) << false;
    // The time of day is within the range, so only a comparison that includes the date refuses it.
    QTest::newRow("next day") << QDateTime(day.addDays(1), QTime(8, 30, 0)) << false;
}

void LocateDlgTest::globalTimeRange()
{
    QFETCH(QDateTime, chosen);
    QFETCH(bool, accepted);
    LocateGlobalTimeDlg dlg(nullptr);
    dlg.Init();
    const auto begin = Time(2018, 7, 2, 8, 5, 0, 420);
    const auto end = Time(2018, 7, 2, 9, 0, 59, 999);
    dlg.SetTimeRange(&begin, &end);
    std::vector<KNTR4_SYSTEM_TIME> located;
    connect(&dlg, &LocateGlobalTimeDlg::Sig_PlayLocateByGlobalTime,
            [&located](KNTR4_SYSTEM_TIME* time) { located.push_back(*time); });
    dlg.findChild<QDateTimeEdit*>("m_pDateTimeEdit")->setDateTime(chosen);
    QCOMPARE(dlg.On_OK(), accepted);
    const QStringList shown = dialogtest::TakeRefusals();
    if (!accepted) {
        QVERIFY(located.empty());
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.front().contains("Please enter the time during the valid range."));
        return;
    }
    QCOMPARE(located.size(), size_t(1));
    const KNTR4_SYSTEM_TIME& time = located.front();
    QCOMPARE(QDateTime(QDate(time.dwYear, time.dwMon, time.dwDay),
                       QTime(time.dwHour, time.dwMin, time.dwSec)),
             chosen);
    QCOMPARE(time.dwMs, 0);
}

void LocateDlgTest::globalTimeRefusesNullRange()
{
    LocateGlobalTimeDlg dlg(nullptr);
    dlg.Init();
    const auto begin = Time(2020, 1, 1, 0, 0, 0);
    // A range whose two ends are equal is valid; only a null end is refused.
    QVERIFY(dlg.SetTimeRange(&begin, &begin));
    QVERIFY(!dlg.SetTimeRange(nullptr, &begin));
    QVERIFY(!dlg.SetTimeRange(&begin, nullptr));
    // The refused calls leave the earlier range on display.
    QCOMPARE(Text(dlg, "m_pLabelRangeBegin"), QString("Begin: 2020/01/01 00:00:00"));
}

// The class is defined in a .cpp file with Q_OBJECT, so its generated moc code is included after
// it.
QTEST_MAIN(LocateDlgTest)
#include "LocateDlgTest.moc"
