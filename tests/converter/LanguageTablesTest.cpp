// The 19 embedded tables and the look-up: every table translates every English key and English
// holds every key the converter names; first entry of a key wins, English stands in for a key a
// translation lacks and for an index outside the tables, and the reader's rules for odd files.
#include <QApplication>
#include <QDirIterator>
#include <QDomDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "LanguageTables.h"
#include "TestEnv.h"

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

struct Entry {
    QString key;
    QString text;
};

QList<Entry> ReadTable(const QString& path)
{
    QList<Entry> entries;
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
        return entries;
    }
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        entries.append({e.attribute("Key"), e.text()});
    }
    return entries;
}

// What a translation must keep of a text: its numbers and placeholders, its line breaks, and
// whether it closes with a colon (label before a field) or an ellipsis (work under way).
QString Shape(const QString& text)
{
    QStringList numbers;
    const QRegularExpression number("%?\\d+");
    for (auto match = number.globalMatch(text); match.hasNext();) {
        numbers << match.next().captured();
    }
    numbers.sort();
    const bool colon = text.endsWith(':') || text.endsWith(QChar(0xFF1A));
    const bool ellipsis = text.endsWith("...") || text.endsWith(QChar(0x2026));
    return QString("%1|%2|%3|%4")
        .arg(numbers.join(','))
        .arg(text.count('\n'))
        .arg(colon)
        .arg(ellipsis);
}

// A text a translation may leave as the English one: names, which every table writes alike (the
// program, the address kind, the manual's file, a language named in its own tongue), and words
// of the trade some languages write as English does.
bool MayStayEnglish(const Entry& english)
{
    static const QSet<QString> names = {
        "FMT_Quintar", "FMT_ToolName", "FMT_StreamAddress", "FMT_ManualName", "FMT_Chinese",
        "FMT_English", "FMT_French",   "FMT_Portuguese",    "FMT_Spanish",    "FMT_Italian",
        "FMT_TraChinese"};
    static const QSet<QString> sharedWords = {
        "OK",     "Mono",   "Stereo", "Online", "Offline", "Port:", "Stream",   "Status",
        "Test",   "Pause",  "Format:", "Start", "Stop",    "File",  "Password:"};
    return names.contains(english.key) || sharedWords.contains(english.text);
}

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

    // Every table carries each English key once, in the English order, with a text of its own
    // language that keeps the English one's numbers, placeholders, line breaks, closing colon and
    // closing ellipsis, and the loader of its index serves exactly that text.
    void everyTableTranslatesEveryEnglishKey_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        // The resource file of each language index.
        const char* files[LANGUAGE_COUNT] = {
            "zh_chs",          "en",     "French",  "Portuguese", "Spanish",   "Italian",
            "traditional_chs", "jp",     "Russian", "Korean",     "Polish",    "Turkish",
            "Dutch",           "German", "Czech",   "Bulgarian",  "Hungarian", "Thai",
            "Danish"};
        for (int index = 0; index < LANGUAGE_COUNT; ++index) {
            if (index != LANGUAGE_ENGLISH) {
                QTest::newRow(files[index])
                    << QString(":/Quintar/LanguageXML/Language_%1.xml").arg(files[index]) << index;
            }
        }
    }

    void everyTableTranslatesEveryEnglishKey()
    {
        QFETCH(QString, file);
        QFETCH(int, index);
        QList<Entry> english;
        for (const Entry& entry : ReadTable(kEnglish)) {
            if (std::none_of(english.begin(), english.end(),
                             [&](const Entry& e) { return e.key == entry.key; })) {
                english.append(entry);
            }
        }
        const QList<Entry> table = ReadTable(file);
        QStringList englishKeys, keys;
        for (const Entry& e : english)
            englishKeys << e.key;
        for (const Entry& e : table)
            keys << e.key;
        QCOMPARE(keys, englishKeys);

        SetCurrentLanguage(index);
        QStringList faults;
        for (int i = 0; i < table.size(); ++i) {
            const QString& text = table[i].text;
            if (text.trimmed().isEmpty()) {
                faults << table[i].key + ": empty";
            } else if (Shape(text) != Shape(english[i].text)) {
                faults << table[i].key + ": \"" + text + "\" does not keep the shape of \"" +
                              english[i].text + "\"";
            } else if (text == english[i].text && !MayStayEnglish(english[i])) {
                faults << table[i].key + ": \"" + text + "\" is left in English";
            }
            if (GetLanguageText(table[i].key) != text) {
                faults << table[i].key + ": the loader of index " + QString::number(index) +
                              " serves another text";
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A key the code names but English lacks would reach the user only through a built-in text,
    // never translated.
    void englishHoldsEveryKeyTheConverterNames()
    {
        QSet<QString> english;
        for (const Entry& entry : ReadTable(kEnglish))
            english.insert(entry.key);
        const QRegularExpression literal("\"(FMT_[A-Za-z0-9_]+)\"");
        QSet<QString> named;
        QDirIterator it(QString::fromStdString(testenv::SourceDir()) + "/converter",
                        {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile source(it.next());
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QString code = QString::fromUtf8(source.readAll());
            for (auto match = literal.globalMatch(code); match.hasNext();) {
                named.insert(match.next().captured(1));
            }
        }
        QVERIFY2(named.size() > 100, qPrintable(QString::number(named.size())));
        QStringList missing;
        for (const QString& key : named) {
            if (!english.contains(key))
                missing << key;
        }
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    }

    void missingKeyFallsBackToEnglish()
    {
        QTemporaryDir dir;
        LoadLanguageXml_French(
            WriteXml(dir, "partial.xml",
                     "<Language><String Key=\"FMT_Cancel\">Annuler</String></Language>"));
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
