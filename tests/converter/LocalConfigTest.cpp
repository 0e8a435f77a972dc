// "LocalConfig.ini" in a temporary program folder: defaults written at the first load, values read
// back, the package size clamped on reading, and every setter written through at once.
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "LanguageTables.h"
#include "LocalConfig.h"
#include "ProgramFolder.h"

// Every test function starts from an empty folder and no live LocalConfig, so the first
// GetInstance() in a test does the loading. Tests of stored values therefore write the ini first
// and ask for the instance afterwards. Results are checked from two sides, through the getters and
// through a separate QSettings on the same file, which tells the stored value from the returned
// one.
class LocalConfigTest : public QObject {
    Q_OBJECT

private:
    QString IniPath() const { return m_dir->filePath("LocalConfig.ini"); }

    void WriteIni(const QString& key, const QVariant& value)
    {
        // The local QSettings saves its change when it is destroyed on return, so the value is in
        // place before the caller creates the LocalConfig.
        QSettings ini(IniPath(), QSettings::IniFormat);
        ini.setValue(key, value);
    }

    QVariant ReadIni(const QString& key) const
    {
        // A key that was not written gives an invalid QVariant, which converts to 0 or an empty
        // string.
        return QSettings(IniPath(), QSettings::IniFormat).value(key);
    }

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init()
    {
        // Assigning the new folder deletes the previous test's folder with its ini.
        m_dir = std::make_unique<QTemporaryDir>();
        pendula::SetProgramFolder(m_dir->path());
        LocalConfig::ReleaseInstance();
    }

    // Qt Test also calls this after a failed check, so no instance carries over into the next
    // test.
    void cleanup() { LocalConfig::ReleaseInstance(); }

    void firstLoadWritesEveryDefault()
    {
        LocalConfig* config = LocalConfig::GetInstance();
        QVERIFY(config != nullptr);
        const QLocale system = QLocale::system();
        // The expected default depends on the machine's locale: zh_CN gives 0, while zh_TW or
        // de_DE gives 1.
        const int language =
            system.language() == QLocale::Chinese && system.territory() == QLocale::China ? 0 : 1;
        QCOMPARE(ReadIni("SysCfg/Language").toInt(), language);
        QCOMPARE(ReadIni("SysCfg/Granularity").toInt(), 100);
        QVERIFY(ReadIni("SysCfg/OutputDir").toString().endsWith("/Quintar"));
        QCOMPARE(config->GetGranularity(), 100);
        // Nothing is created just by starting: the folder comes with the first output.
        QVERIFY(!QFileInfo::exists(config->GetOutputDir()) ||
                QFileInfo(config->GetOutputDir()).isDir());
        QCOMPARE(LocalConfig::GetInstance(), config);
    }

    void granularityIsClampedOnReading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("read");
        QTest::newRow("above") << "3000" << 2047;
        QTest::newRow("below") << "10" << 50;
        // Text that is no number is expected at the lower bound, just like 10.
        QTest::newRow("not a number") << "abc" << 50;
        QTest::newRow("inside") << "700" << 700;
    }

    void granularityIsClampedOnReading()
    {
        QFETCH(QString, stored);
        QFETCH(int, read);
        WriteIni("SysCfg/Granularity", stored);
        QCOMPARE(LocalConfig::GetInstance()->GetGranularity(), read);
        // Clamping must leave the file alone: with 3000 stored the getter gives 2047 and the ini
        // still holds 3000.
        QCOMPARE(ReadIni("SysCfg/Granularity").toString(), stored);
    }

    void settersWriteThrough()
    {
        LocalConfig* config = LocalConfig::GetInstance();
        config->SetGranularity(20);
        QCOMPARE(ReadIni("SysCfg/Granularity").toInt(), 20);
        // The setter stored 20 unchanged; the lower bound of 50 shows only in the getter.
        QCOMPARE(config->GetGranularity(), 50);
        const QString folder = m_dir->filePath("not/made");
        config->SetOutputDir(folder);
        QCOMPARE(ReadIni("SysCfg/OutputDir").toString(), folder);
        QCOMPARE(config->GetOutputDir(), folder);
        QVERIFY(!QFileInfo::exists(folder));
        config->SetLanguage(12);
        QCOMPARE(ReadIni("SysCfg/Language").toInt(), 12);
        QCOMPARE(config->GetLanguage(), 12);
    }

    void storedValuesAreRead()
    {
        WriteIni("SysCfg/Language", "5");
        WriteIni("SysCfg/OutputDir", "/srv/out");
        LocalConfig* config = LocalConfig::GetInstance();
        QCOMPARE(config->GetLanguage(), 5);
        QCOMPARE(config->GetOutputDir(), QString("/srv/out"));
    }

    void languageOutsideTheTablesReadsAsEnglish_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("language");
        // Unparsable text is expected as index 0, unlike numbers outside 0 to 18, which become
        // English.
        QTest::newRow("not a number is Chinese") << "abc" << 0;
        QTest::newRow("25") << "25" << LANGUAGE_ENGLISH;
        QTest::newRow("negative") << "-1" << LANGUAGE_ENGLISH;
        QTest::newRow("last") << "18" << 18;
    }

    void languageOutsideTheTablesReadsAsEnglish()
    {
        QFETCH(QString, stored);
        QFETCH(int, language);
        WriteIni("SysCfg/Language", stored);
        QCOMPARE(LocalConfig::GetInstance()->GetLanguage(), language);
    }
};

QTEST_GUILESS_MAIN(LocalConfigTest)
#include "LocalConfigTest.moc"
