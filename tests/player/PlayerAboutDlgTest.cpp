// The about box's version lines and the drop hint's pictures and texts per window count.
#include <QLabel>
#include <QPixmap>
#include <QtTest>

#include "AboutDlg.h"
#include "AutoExpandWnd.h"
#include "CLanguageParser.h"
#include "CSkinButton.h"
#include "Kinetra.h"
#include "SkinManager.h"

namespace {

QString Label(QWidget& window, const char* name)
{
    return window.findChild<QLabel*>(name)->text();
}

// The skin picture `index` of the drop hint as the thumb or background label would show it.
QImage HintPicture(int index)
{
    return QPixmap(SkinManager::GetInstance()->GetOtherResPath(15, index)).toImage();
}

QImage Shown(AutoExpandWnd& hint, const char* label)
{
    return hint.findChild<QLabel*>(label)->pixmap().toImage();
}

}  // namespace

class AboutDlgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void buildDate_data();
    void buildDate();
    void libraryVersion_data();
    void libraryVersion();
    void aboutBoxShowsItsLines();
    void hintRefusesOtherCounts();
    void hintFollowsTheCount_data();
    void hintFollowsTheCount();
    void hintOverSwapsOnlyTheBackground();
};

void AboutDlgTest::initTestCase()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(1));
}

void AboutDlgTest::buildDate_data()
{
    QTest::addColumn<QString>("compilerDate");
    QTest::addColumn<QString>("digits");
    QTest::newRow("padded day") << "Jul  2 2018"
                                << "20180702";
    QTest::newRow("two-digit day") << "Dec 25 2019"
                                   << "20191225";
    QTest::newRow("unknown month stays") << "Foo 3 2020"
                                         << "2020Foo03";
    QTest::newRow("month is case-sensitive") << "jan 10 2021"
                                             << "2021jan10";
    QTest::newRow("too few parts") << "Jul 2018"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void AboutDlgTest::buildDate()
{
    QFETCH(QString, compilerDate);
    QFETCH(QString, digits);
    QCOMPARE(AboutDlg::BuildDateDigits(compilerDate), digits);
    QCOMPARE(AboutDlg::PlayerVersionLine(compilerDate), "Mirovo, V7.4.1 Build" + digits);
}

void AboutDlgTest::libraryVersion_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("zero") << 0u << "Kinetra.dll, V0.0.0.0";
    QTest::newRow("all ones") << 0xFFFFFFFFu << "Kinetra.dll, V255.255.255.255";
    QTest::newRow("bytes from the top") << 0x07030010u << "Kinetra.dll, V7.3.0.16";
}

void AboutDlgTest::libraryVersion()
{
    QFETCH(quint32, value);
    QFETCH(QString, line);
    QCOMPARE(AboutDlg::KinetraVersionLine(value), line);
}

void AboutDlgTest::aboutBoxShowsItsLines()
{
    AboutDlg dlg(nullptr);
    QVERIFY(dlg.Init());
    QVERIFY(Label(dlg, "m_pLabelPlayerVision")
                .startsWith(AboutDlg::PlayerVersionLine(QString::fromLatin1(__DATE__)).left(20)));
    QVERIFY(QRegularExpression("^Mirovo, V7\\.4\\.1 Build\\d{8}$")
                .match(Label(dlg, "m_pLabelPlayerVision"))
                .hasMatch());
    QCOMPARE(Label(dlg, "m_pLabelKinetraVision"),
             AboutDlg::KinetraVersionLine(Kntr4_GetSdkVersion()));
    QCOMPARE(Label(dlg, "m_pLabelCompanyVision"), QString("Surveillance Video Suite"));
    // OK and the title bar's close button are the only ways out.
    int visibleButtons = 0;
    for (CSkinButton* button : dlg.findChildren<CSkinButton*>())
        visibleButtons += button->isVisibleTo(&dlg) ? 1 : 0;
    QCOMPARE(visibleButtons, 2);
}

void AboutDlgTest::hintRefusesOtherCounts()
{
    AutoExpandWnd hint(nullptr);
    QVERIFY(hint.Init());
    QVERIFY(hint.SetExpandMode(9, false));
    for (int count : {1, 2, 25, 0}) {
        QVERIFY(!hint.SetExpandMode(count, true));
        QCOMPARE(hint.ExpandCount(), 9);
        QCOMPARE(Label(hint, "m_pLabelTextInfo2"), QString("9-window"));
        QCOMPARE(Shown(hint, "m_pLabelThumb"), HintPicture(3));
        QCOMPARE(Shown(hint, "m_pLabelBackground"), HintPicture(0));
    }
}

void AboutDlgTest::hintFollowsTheCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("picture");
    QTest::addColumn<QString>("text");
    QTest::newRow("4") << 4 << 2 << "4-window";
    QTest::newRow("9") << 9 << 3 << "9-window";
    QTest::newRow("16") << 16 << 4 << "16-window";
}

void AboutDlgTest::hintFollowsTheCount()
{
    QFETCH(int, count);
    QFETCH(int, picture);
    QFETCH(QString, text);
    AutoExpandWnd hint(nullptr);
    hint.Init();
    QVERIFY(hint.SetExpandMode(count, false));
    QVERIFY(!HintPicture(picture).isNull());
    QCOMPARE(Shown(hint, "m_pLabelThumb"), HintPicture(picture));
    QCOMPARE(Label(hint, "m_pLabelTextInfo1"), QString("Drag the file here, expand to"));
    QCOMPARE(Label(hint, "m_pLabelTextInfo2"), text);
    QCOMPARE(hint.size(), QSize(494, 56));
    QCOMPARE(hint.objectName(), QString("m_pAutoExpandWnd"));
}

void AboutDlgTest::hintOverSwapsOnlyTheBackground()
{
    AutoExpandWnd hint(nullptr);
    hint.Init();
    hint.SetExpandMode(16, false);
    QCOMPARE(Shown(hint, "m_pLabelBackground"), HintPicture(0));
    hint.SetExpandMode(16, true);
    QCOMPARE(Shown(hint, "m_pLabelBackground"), HintPicture(1));
    QCOMPARE(Shown(hint, "m_pLabelThumb"), HintPicture(4));
    QCOMPARE(Label(hint, "m_pLabelTextInfo2"), QString("16-window"));
}

QTEST_MAIN(AboutDlgTest)
#include "PlayerAboutDlgTest.moc"
