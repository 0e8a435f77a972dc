// GlobalCfgHelper: round trips of "GlobalConfig.xml", the language list and refused files.
#include <QTemporaryDir>
#include <QtTest>

#include "GlobalCfgHelper.h"
#include "ProgramFolder.h"

namespace {

// Returns the path even when the file could not be opened, so such a failure shows up in the
// caller's read. The QFile is closed as the function returns, which puts the content on disk
// before the caller uses the path.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    QFile file(dir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return file.fileName();
}

}  // namespace

class GlobalCfgHelperTest : public QObject {
    Q_OBJECT

private slots:
    // QTestLib runs roundTrip once for each row of roundTrip_data, pairing them by name. Slots run
    // in the order declared: programDataFolder, which moves the program folder, comes after
    // shippedLanguageList, which reads from it.
    void roundTrip_data();
    void roundTrip();
    void refusedFiles_data();
    void refusedFiles();
    void languageList();
    void shippedLanguageList();
    void programDataFolder();
};

void GlobalCfgHelperTest::roundTrip_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("skin");
    QTest::newRow("chinese") << 0 << 0;
    QTest::newRow("english, skin 3") << 1 << 3;
}

void GlobalCfgHelperTest::roundTrip()
{
    QFETCH(int, language);
    QFETCH(int, skin);
    QTemporaryDir dir;
    const QString path = dir.filePath("GlobalConfig.xml");
    GlobalCfgHelper helper;
    AllGlobalConfig written;
    written.language = language;
    written.skin = skin;
    QVERIFY(helper.WriteConfigFile(path, &written));
    AllGlobalConfig read;
    // 7 is in neither row, so a field that the read leaves alone cannot pass for one that was
    // read.
    read.language = 7;
    read.skin = 7;
    read.languages.append({5, "kept"});
    QVERIFY(helper.ReadConfigFile(path, &read));
    QCOMPARE(read.language, language);
    QCOMPARE(read.skin, skin);
    QCOMPARE(read.languages.size(), 1);  // the list is not this file's
    // The parent folders do not exist; the write has to report this instead of succeeding.
    QVERIFY(!helper.WriteConfigFile(dir.filePath("no/such/folder/GlobalConfig.xml"), &written));
    QVERIFY(!helper.WriteConfigFile(path, nullptr));
}

void GlobalCfgHelperTest::refusedFiles_data()
{
    // Each row breaks one condition: some content, XML, the right root, a numeric value, a value
    // that is not negative, and both settings present.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not xml") << QByteArray("language=1");
    QTest::newRow("other root") << QByteArray(
        "<PlayerConfig><Language>1</Language></PlayerConfig>");
    QTest::newRow("not a number") << QByteArray(
        "<GlobalConfig><Language>x</Language><Skin>0</Skin></GlobalConfig>");
    QTest::newRow("negative") << QByteArray(
        "<GlobalConfig><Language>-1</Language><Skin>0</Skin></GlobalConfig>");
    QTest::newRow("skin missing") << QByteArray(
        "<GlobalConfig><Language>1</Language></GlobalConfig>");
}

void GlobalCfgHelperTest::refusedFiles()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = Write(dir, "GlobalConfig.xml", content);
    AllGlobalConfig config;
    config.language = 4;
    config.skin = 5;
    GlobalCfgHelper helper;
    QVERIFY(!helper.ReadConfigFile(path, &config));
    // In the "skin missing" row the file holds a good Language of 1, yet 4 must stay: a refused
    // file changes neither field, not even the one that could be read.
    QCOMPARE(config.language, 4);
    QCOMPARE(config.skin, 5);
    QVERIFY(!helper.ReadConfigFile(dir.filePath("missing.xml"), &config));
    QVERIFY(!helper.ReadConfigFile(path, nullptr));
}

void GlobalCfgHelperTest::languageList()
{
    QTemporaryDir dir;
    // Four elements become two entries. The one without an Id is skipped, the second with Id 1 is
    // dropped, and the rest keep file order, so 1 stands before 0.
    const QString path = Write(dir, "GlobalLanguageConfig.xml",
                               "<GlobalLanguageConfig><Language Id=\"1\" Name=\"English\"/>"
                               "<Language Name=\"no id\"/><Language Id=\"0\" Name=\"简体中文\"/>"
                               "<Language Id=\"1\" Name=\"twice\"/></GlobalLanguageConfig>");
    AllGlobalConfig config;
    config.language = 0;
    GlobalCfgHelper helper;
    QVERIFY(helper.ReadConfigFile(path, &config));
    QCOMPARE(config.languages.size(), 2);
    QCOMPARE(config.languages[0].id, 1);
    QCOMPARE(config.languages[1].name, QString::fromUtf8("简体中文"));
    QCOMPARE(config.language, 0);  // the settings are not this file's
}

void GlobalCfgHelperTest::shippedLanguageList()
{
    AllGlobalConfig config;
    GlobalCfgHelper helper;
    // Needs GlobalLanguageConfig.xml in the program folder, which is the folder of the test
    // executable as long as no other has been set.
    QVERIFY(
        helper.ReadConfigFile(pendula::GetProgramFolder() + "/GlobalLanguageConfig.xml", &config));
    QCOMPARE(config.languages.size(), 2);
}

void GlobalCfgHelperTest::programDataFolder()
{
    QTemporaryDir dir;
    pendula::SetProgramFolder(dir.path());
    // While the program folder is writable, it is the data folder too.
    QCOMPARE(pendula::GetProgramDataFolder(), QDir::cleanPath(dir.path()));
    // A tree this user cannot write to sends the data to the user's own folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool readOnly = !QFileInfo(dir.path()).isWritable();  // root may write anyway
    if (readOnly) {
        const QString data = pendula::GetProgramDataFolder();
        QVERIFY(data != QDir::cleanPath(dir.path()));
        // The fallback folder has to exist by the time its path is returned, so that callers can
        // write there at once.
        QVERIFY(QFileInfo(data).isDir());
    }
    // Write access must come back before dir goes out of scope, or QTemporaryDir could not remove
    // what the folder holds.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The program folder is shared by the whole process and this one is about to be deleted, so
    // the setting is taken back; the next check expects the executable's folder again.
    pendula::SetProgramFolder(QString());
    QCOMPARE(pendula::GetProgramFolder(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
}

QTEST_MAIN(GlobalCfgHelperTest)
#include "GlobalCfgHelperTest.moc"
