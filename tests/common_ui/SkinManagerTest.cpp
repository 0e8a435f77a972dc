// SkinManager on the default skin: look-ups by group and index, its files and image sizes, the
// observers, and a skin that cannot be loaded.
#include <QtTest>

#include "IObserverBase.h"
#include "ProgramFolder.h"
#include "SkinManager.h"

namespace {

// Counts the notifications, so that a test can tell a repeated update from one that never came.
struct CountingObserver : IObserverBase {
    int updates = 0;
    void UpdateSkin() override { ++updates; }
};

}  // namespace

// The functions share one SkinManager instance, so each has to leave skin 0 active and no observer
// of its own registered.
class SkinManagerTest : public QObject {
    Q_OBJECT

private slots:
    void lookUps_data();
    void lookUps();
    void imagesHaveTheirSizes_data();
    void imagesHaveTheirSizes();
    void everyStyleSheetAndImageOfTheSkinExists();
    void observersFollowTheSkin();
    void unknownSkinKeepsTheActiveOne();
};

void SkinManagerTest::lookUps_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("group");
    // -1 marks the "qss" rows, whose look-up takes a group and no index.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("present");
    QTest::newRow("main window sheet") << "qss" << 0 << -1 << true;
    // This row and the next pin the end of the list: 17 is there, 18 is not.
    QTest::newRow("main window state sheet 17") << "style" << 0 << 17 << true;
    QTest::newRow("main window state sheet 18") << "style" << 0 << 18 << false;
    QTest::newRow("settings picture 8") << "image" << 3 << 8 << true;
    QTest::newRow("settings colour 10") << "color" << 3 << 10 << true;
    QTest::newRow("key dialog style 2") << "style" << 11 << 2 << true;
    QTest::newRow("row image 3") << "image" << 13 << 3 << true;
    QTest::newRow("row colour 12") << "color" << 13 << 12 << true;
    QTest::newRow("ruler font 2") << "font" << 18 << 2 << true;
    QTest::newRow("popup picture 11") << "image" << 17 << 11 << true;
    QTest::newRow("toolbar colour 9") << "color" << 23 << 9 << true;
    QTest::newRow("publisher tasks sheet") << "qss" << 29 << -1 << true;
    QTest::newRow("play window colour ref 2") << "color" << 38 << 2 << true;
    QTest::newRow("list handle sheet 43") << "qss" << 43 << -1 << true;
    QTest::newRow("unknown group") << "image" << 99 << 0 << false;
    QTest::newRow("unknown sheet") << "qss" << 99 << -1 << false;
}

void SkinManagerTest::lookUps()
{
    QFETCH(QString, kind);
    QFETCH(int, group);
    QFETCH(int, index);
    QFETCH(bool, present);
    SkinManager* skin = SkinManager::GetInstance();
    QVERIFY(skin != nullptr);
    // Each kind has its own sign for "not found": an empty string, an invalid colour or, for
    // fonts, one equal to a default QFont. A skin font that equals the application's default would
    // therefore count as absent.
    if (kind == "qss")
        QCOMPARE(!skin->GetQssResPath(group).isEmpty(), present);
    else if (kind == "style")
        QCOMPARE(!skin->GetResStyleSheet(group, index).isEmpty(), present);
    else if (kind == "image")
        QCOMPARE(!skin->GetOtherResPath(group, index).isEmpty(), present);
    else if (kind == "color")
        QCOMPARE(skin->GetResColor(group, index).isValid(), present);
    else
        QCOMPARE(skin->GetResFont(group, index) != QFont(), present);
}

void SkinManagerTest::imagesHaveTheirSizes_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    // The sizes are those of whole image files, not of single slices: 72 rows are three slices of
    // 24, and the OK strip's 96 are four.
    QTest::newRow("close strip") << 1 << 0 << QSize(24, 72);
    QTest::newRow("OK strip") << 1 << 3 << QSize(79, 96);
    QTest::newRow("prompt icon") << 1 << 5 << QSize(34, 34);
    QTest::newRow("settings page") << 3 << 0 << QSize(50, 64);
    QTest::newRow("row thumbnail") << 13 << 0 << QSize(70, 54);
    QTest::newRow("layout popup") << 16 << 0 << QSize(26, 33);
    QTest::newRow("tools popup") << 17 << 0 << QSize(80, 70);
}

void SkinManagerTest::imagesHaveTheirSizes()
{
    QFETCH(int, group);
    QFETCH(int, index);
    QFETCH(QSize, size);
    // An image that is missing or unreadable loads as a null QImage of size 0 x 0, so it fails
    // this comparison too.
    QCOMPARE(QImage(SkinManager::GetInstance()->GetOtherResPath(group, index)).size(), size);
}

void SkinManagerTest::everyStyleSheetAndImageOfTheSkinExists()
{
    SkinManager* skin = SkinManager::GetInstance();
    // Captures everything between the brackets, so quotes around a path would become part of the
    // file name and the image would not load.
    static const QRegularExpression url("url\\(([^)]+)\\)");
    // 64 groups and 20 indexes are the limits of the search. An entry numbered beyond them is not
    // checked until these bounds are raised.
    for (int group = 0; group < 64; ++group) {
        const QString path = skin->GetQssResPath(group);
        QStringList texts;
        if (!path.isEmpty()) {
            texts << SkinManager::ReadQssFile(path);
            // A path that is listed but whose file is missing or empty fails here, with the path
            // in the message.
            QVERIFY2(!texts.last().isEmpty(), qPrintable(path));
        }
        for (int index = 0; index < 20; ++index) {
            // An absent sheet adds an empty text, which contains no url and passes the checks
            // below.
            texts << skin->GetResStyleSheet(group, index);
            const QString image = skin->GetOtherResPath(group, index);
            if (!image.isEmpty())
                QVERIFY2(!QImage(image).isNull(), qPrintable(image));
        }
        for (const QString& text : texts) {
            // The placeholder must already be replaced in the text handed out, or the image paths
            // built on it could not be opened.
            QVERIFY(!text.contains("@SKIN@"));
            auto it = url.globalMatch(text);
            while (it.hasNext()) {
                const QString image = it.next().captured(1);
                QVERIFY2(!QImage(image).isNull(), qPrintable(image));
            }
        }
    }
}

void SkinManagerTest::observersFollowTheSkin()
{
    SkinManager* skin = SkinManager::GetInstance();
    CountingObserver observer;
    QVERIFY(skin->AddObserver(&observer));
    QCOMPARE(observer.updates, 1);  // applied at once
    QVERIFY(!skin->AddObserver(&observer));
    QVERIFY(!skin->AddObserver(nullptr));
    // Skin 0 is already active, yet choosing it again still notifies the observers.
    QVERIFY(skin->ChangeSkin(0));
    QCOMPARE(observer.updates, 2);
    QVERIFY(skin->DelObserver(&observer));
    QVERIFY(!skin->DelObserver(&observer));
    QVERIFY(skin->ChangeSkin(0));
    QCOMPARE(observer.updates, 2);
    {
        CountingObserver forgotten;
        skin->AddObserver(&forgotten);
    }  // unregisters itself when it goes
    // Were the destroyed observer still registered, this change would call into an object that no
    // longer exists.
    QVERIFY(skin->ChangeSkin(0));
}

void SkinManagerTest::unknownSkinKeepsTheActiveOne()
{
    SkinManager* skin = SkinManager::GetInstance();
    CountingObserver observer;
    skin->AddObserver(&observer);
    const QString sheet = skin->GetQssResPath(0);
    // A refused skin must leave everything as it was: the number, the sheet paths and the
    // observers, whose count stays at the 1 from registering.
    QVERIFY(!skin->ChangeSkin(7));
    QCOMPARE(skin->GetCurrentSkin(), 0);
    QCOMPARE(skin->GetQssResPath(0), sheet);
    QCOMPARE(observer.updates, 1);
    skin->DelObserver(&observer);
    QCOMPARE(skin->GetResColorRef(39, 1), SkinColorRef(0xf0b430));  // #30b4f0 as 0x00BBGGRR
}

QTEST_MAIN(SkinManagerTest)
#include "SkinManagerTest.moc"
