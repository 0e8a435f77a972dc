// CLanguageParser: loading the tables of the program folder, look-ups with their defaults, and the
// filling of a number into a language text.
#include <QtTest>

#include "CLanguageParser.h"
#include "TestSkinFolder.h"

namespace {

// Starts with a UTF-8 byte order mark, so each table built here also checks that the loader
// accepts one before the XML declaration.
QByteArray Table(const QByteArray& strings)
{
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Language>\n" + strings +
           "</Language>\n";
}

// Besides one ordinary text this holds a comment, a repeated key, an empty text, an element with
// another name and a String without a key. None of them may stop the load.
const QByteArray kChinese = Table(
    "  <!-- a comment -->\n"
    "  <String Key=\"IDS_Global_OK\">确定</String>\n"
    "  <String Key=\"IDS_Twice\">first</String>\n"
    "  <String Key=\"IDS_Twice\">second</String>\n"
    "  <String Key=\"IDS_Empty\"></String>\n"
    "  <Other Key=\"IDS_Other\">not a string</Other>\n"
    "  <String>no key</String>\n");
// Has the same key as the Chinese table but another text, so one look-up tells which table is in
// use.
const QByteArray kEnglish = Table("  <String Key=\"IDS_Global_OK\">OK</String>\n");

}  // namespace

class LanguageParserTest : public QObject {
    Q_OBJECT

private slots:
    // QTestLib calls init before each test function and each data row, and cleanup after it, also
    // when the test has failed.
    void init();
    void cleanup();

    void lookUpBeforeAnyLoadGivesTheDefault();
    void lookUps_data();
    void lookUps();
    void languageTwoLoadsEnglishAndIsRecorded();
    void missingFileKeepsTheLoadedTableAndRetries();
    void malformedFileFails();
    void deleteInstanceForgetsTheTable();
    void currentLanguage();
    void fillNumber_data();
    void fillNumber();

private:
    // Holds the folder for one test or row; cleanup drops the parser first and then the folder.
    std::unique_ptr<TestSkinFolder> m_folder;
};

void LanguageParserTest::init()
{
    m_folder = std::make_unique<TestSkinFolder>();
    m_folder->WriteLanguageFile("Language_zh_chs.xml", kChinese);
    m_folder->WriteLanguageFile("Language_en.xml", kEnglish);
    // The parser is one object for the whole process. Dropping it here lets each test begin with
    // no instance and no table from the test before.
    CLanguageParser::DeleteInstance();
}

void LanguageParserTest::cleanup()
{
    CLanguageParser::DeleteInstance();
    m_folder.reset();
}

void LanguageParserTest::lookUpBeforeAnyLoadGivesTheDefault()
{
    QString text = "untouched";
    // FindString is static and does not create the parser: without one it returns false and leaves
    // even the default unwritten.
    QVERIFY(!CLanguageParser::FindString("IDS_Global_OK", text, "OK"));
    QCOMPARE(text, QString("untouched"));  // no instance yet
    // Creates the parser. From here on a failed look-up writes the default, although no table is
    // loaded yet.
    QVERIFY(CLanguageParser::GetInstance() != nullptr);
    QVERIFY(!CLanguageParser::FindString("IDS_Global_OK", text, "OK"));
    QCOMPARE(text, QString("OK"));
}

void LanguageParserTest::lookUps_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("text");
    QTest::newRow("present") << QByteArray("IDS_Global_OK") << true << QString::fromUtf8("确定");
    QTest::newRow("twice: first wins") << QByteArray("IDS_Twice") << true << QString("first");
    // An empty text counts as found: the result is true and the default is not used, unlike for a
    // missing key.
    QTest::newRow("empty element") << QByteArray("IDS_Empty") << true << QString("");
    QTest::newRow("missing") << QByteArray("IDS_Missing") << false << QString("Default");
    QTest::newRow("case differs") << QByteArray("ids_global_ok") << false << QString("Default");
    QTest::newRow("other element") << QByteArray("IDS_Other") << false << QString("Default");
}

void LanguageParserTest::lookUps()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(QString, text);
    // Index 0 is Language_zh_chs.xml.
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(0));
    QString out;
    QCOMPARE(CLanguageParser::FindString(key.constData(), out, "Default"), found);
    QCOMPARE(out, text);
    // A null key counts as missing: the result is false, but the default is still written.
    QVERIFY(!CLanguageParser::FindString(nullptr, out, "Null"));
    QCOMPARE(out, QString("Null"));
}

void LanguageParserTest::languageTwoLoadsEnglishAndIsRecorded()
{
    CLanguageParser* parser = CLanguageParser::GetInstance();
    QVERIFY(parser->LoadStringFile(2));
    // The index asked for is recorded, 2 and not 1, although both stand for Language_en.xml.
    QCOMPARE(parser->GetLanguage(), 2);
    QString out;
    QVERIFY(CLanguageParser::FindString("IDS_Global_OK", out, "x"));
    QCOMPARE(out, QString("OK"));
    // 1 is another index: the same file is loaded again.
    m_folder->WriteLanguageFile("Language_en.xml",
                                Table("<String Key=\"IDS_Global_OK\">Okay</String>"));
    // If 1 were taken for the language already loaded, the look-up below would still give "OK"
    // instead of "Okay".
    QVERIFY(parser->LoadStringFile(1));
    QVERIFY(CLanguageParser::FindString("IDS_Global_OK", out, "x"));
    QCOMPARE(out, QString("Okay"));
}

void LanguageParserTest::missingFileKeepsTheLoadedTableAndRetries()
{
    CLanguageParser* parser = CLanguageParser::GetInstance();
    QVERIFY(parser->LoadStringFile(0));
    m_folder->RemoveLanguageFile("Language_en.xml");
    // A failed load must leave both the table and the recorded index as they were.
    QVERIFY(!parser->LoadStringFile(1));
    QCOMPARE(parser->GetLanguage(), 0);
    QString out;
    QVERIFY(CLanguageParser::FindString("IDS_Global_OK", out, "OK"));
    QCOMPARE(out, QString::fromUtf8("确定"));  // the Chinese texts stay in use
    QVERIFY(parser->LoadStringFile(0));        // switching back holds

    m_folder->WriteLanguageFile("Language_en.xml", kEnglish);
    QVERIFY(parser->LoadStringFile(1));  // the failed index was not recorded: tried again
    QCOMPARE(parser->GetLanguage(), 1);
}

void LanguageParserTest::malformedFileFails()
{
    // The file breaks off inside a String element.
    m_folder->WriteLanguageFile("Language_zh_chs.xml", "<Language><String Key=\"a\">");
    CLanguageParser* parser = CLanguageParser::GetInstance();
    QVERIFY(!parser->LoadStringFile(0));
    // -1 is the index of a parser that has loaded nothing.
    QCOMPARE(parser->GetLanguage(), -1);
    QString out;
    // The element with this key was opened before the error, but nothing from a broken file may
    // end up in the table.
    QVERIFY(!CLanguageParser::FindString("a", out, "fallback"));
    QCOMPARE(out, QString("fallback"));
    // Only the arguments decide here, since no table is loaded: a name, a target and a count above
    // zero pass, and the lines below take away one of them at a time.
    QVERIFY(parser->SaveXMLToTempPath("p", &out, 1));
    QVERIFY(!parser->SaveXMLToTempPath("", &out, 1));
    QVERIFY(!parser->SaveXMLToTempPath("p", nullptr, 1));
    QVERIFY(!parser->SaveXMLToTempPath("p", &out, 0));
}

void LanguageParserTest::deleteInstanceForgetsTheTable()
{
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(0));
    QVERIFY(CLanguageParser::DeleteInstance());
    // A second call finds no instance and still reports success.
    QVERIFY(CLanguageParser::DeleteInstance());
    QCOMPARE(CLanguageParser::GetInstance()->GetLanguage(), -1);
}

void LanguageParserTest::currentLanguage()
{
    // With no instance the answer is 1, although a parser that has loaded nothing reports -1.
    QCOMPARE(CLanguageParser::CurrentLanguageType(), 1);
    QVERIFY(CLanguageParser::GetInstance()->LoadStringFile(0));
    QCOMPARE(CLanguageParser::CurrentLanguageType(), 0);
    QVERIFY(!CLanguageParser::CurrentLanguageTypeStr().isEmpty());
}

void LanguageParserTest::fillNumber_data()
{
    // The number goes in only where the text has a single %d and no other conversion; other texts
    // come back unchanged.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one number") << "Speed x%d"
                                << "Speed x8";
    QTest::newRow("percent escape") << "Volume %d%%"
                                    << "Volume 8%";
    // The percent sign at the end starts no conversion and is kept, so this ends the same way as
    // the row with %%.
    QTest::newRow("lone percent kept") << "Volume: %d%"
                                       << "Volume: 8%";
    QTest::newRow("no number") << "Plain text"
                               << "Plain text";
    // There is one number for two places, so neither is filled.
    QTest::newRow("two numbers") << "%d of %d"
                                 << "%d of %d";
    QTest::newRow("string conversion") << "%s %d"
                                       << "%s %d";
    // In a printf-style call %n writes through a pointer argument; a text holding it must come
    // back as it is, even with a proper %d beside it.
    QTest::newRow("write conversion") << "%n%d"
                                      << "%n%d";
}

void LanguageParserTest::fillNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CLanguageParser::FillNumber(text, 8), expected);
}

QTEST_MAIN(LanguageParserTest)
#include "LanguageParserTest.moc"
