// The 19 embedded tables and the look-up: first entry of a key wins, English stands in for a key a
// translation lacks and for an index outside the tables, and the reader's rules for odd files.
#include <QApplication>
#include <QDomDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "LanguageTables.h"

namespace {

QString WriteXml(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(body);
    return path;
}

const QString kEnglish = ":/Quintar/LanguageXML/Language_en.xml";

}  // namespace

class LanguageTablesTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        LoadAllLanguageTables();
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }

    void firstDuplicateWins()
    {
        QCOMPARE(GetLanguageText("FMT_FileSize"), QString("Size"));
        QCOMPARE(GetLanguageText("FMT_Tip"), QString("Hint"));
    }

    void everyLanguageAnswersTheCommonKeys()
    {
        for (int language = 0; language < LANGUAGE_COUNT; ++language) {
            SetCurrentLanguage(language);
            QVERIFY2(!GetLanguageText("FMT_OK").isEmpty(), qPrintable(QString::number(language)));
            QVERIFY(!GetLanguageText("FMT_ConvertError").isEmpty());
        }
        SetCurrentLanguage(0);
        QCOMPARE(GetLanguageText("FMT_Cancel"), QString::fromUtf8("\xe5\x8f\x96\xe6\xb6\x88"));
    }

    // Simplified Chinese, the system default of the recorders' home market, is complete.
    void chineseHasEveryEnglishKey()
    {
        QFile file(kEnglish);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument english;
        QVERIFY(english.setContent(&file));
        QFile chineseFile(":/Quintar/LanguageXML/Language_zh_chs.xml");
        QVERIFY(chineseFile.open(QIODevice::ReadOnly));
        QDomDocument chinese;
        QVERIFY(chinese.setContent(&chineseFile));
        QSet<QString> chineseKeys;
        for (QDomElement e = chinese.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement()) {
            chineseKeys.insert(e.attribute("Key"));
        }
        int keys = 0;
        for (QDomElement e = english.documentElement().firstChildElement(); !e.isNull();
             e = e.nextSiblingElement()) {
            QVERIFY2(chineseKeys.contains(e.attribute("Key")), qPrintable(e.attribute("Key")));
            ++keys;
        }
        QCOMPARE(keys, 165);  // 164 keys, "FMT_FileSize" twice
    }

    void missingKeyFallsBackToEnglish()
    {
        SetCurrentLanguage(2);
        QCOMPARE(GetLanguageText("FMT_Cancel"), QString("Annuler"));
        QCOMPARE(GetLanguageText("FMT_InputPassword"), QString("Input Secret Key"));
        QCOMPARE(GetLanguageText("FMT_NoSuchKey"), QString());
    }

    void indexOutsideTheTablesReadsEnglish_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("19") << 19;
        QTest::newRow("25") << 25;
        QTest::newRow("-1") << -1;
    }

    void indexOutsideTheTablesReadsEnglish()
    {
        QFETCH(int, index);
        SetCurrentLanguage(index);
        QCOMPARE(GetLanguageText("FMT_Start"), QString("Start"));
    }

    void everyDirectChildElementIsAnEntry()
    {
        QTemporaryDir dir;
        const QString path = WriteXml(dir, "odd.xml",
                                      "<Language><!-- c --><Other Key=\"A\">one</Other>"
                                      "<String>keyless</String>"
                                      "<String Key=\"B\">x<b>y</b>z</String>text"
                                      "<String Key=\"A\">two</String></Language>");
        LoadLanguageXml_Danish(path);
        SetCurrentLanguage(18);
        QCOMPARE(GetLanguageText("A"), QString("one"));
        QCOMPARE(GetLanguageText("B"), QString("xyz"));
        QCOMPARE(GetLanguageText(""), QString("keyless"));
    }

    void unreadableFileLeavesTheTableEmpty()
    {
        QTemporaryDir dir;
        LoadLanguageXml_German(WriteXml(dir, "broken.xml", "<Language><String Key=\"FMT_OK\">"));
        SetCurrentLanguage(13);
        QCOMPARE(GetLanguageText("FMT_OK"), QString("OK"));  // English stands in
        LoadLanguageXml_en(dir.filePath("missing.xml"));
        QCOMPARE(GetLanguageText("FMT_OK"), QString());
        LoadLanguageXml_en(kEnglish);
    }

    void thaiInstallsTahoma() { QCOMPARE(QApplication::font().family(), QString("Tahoma")); }
};

QTEST_MAIN(LanguageTablesTest)
#include "LanguageTablesTest.moc"
