// The settings dialog over a temporary "LocalConfig.ini": the package size's slider and edit,
// the folder rules, the language written back as loaded, and nothing written without OK.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include "CSkinButton.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "ModalAnswer.h"
#include "ProgramFolder.h"
#include "SystemSettingDlg.h"

// Tests drive one settings dialog per run and compare three things: its widgets, its result code
// and the INI file. Open() puts known values into LocalConfig before it builds the dialog, because
// the widgets are filled from there. The handlers are then called as the buttons would call them,
// and ReadIni() looks at the file by its path. init() and cleanup() give each run its own folder
// and configuration instance, so no value leaks into the next.
class SystemSettingDlgTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SystemSettingDlg> m_dlg;

    QString IniPath() const { return m_dir->filePath("LocalConfig.ini"); }
    QVariant ReadIni(const QString& key) const
    {
        return QSettings(IniPath(), QSettings::IniFormat).value(key);
    }
    // The two edits are told apart by their order among the dialog's children: package size first,
    // folder second. A further QLineEdit created before them would shift both indices.
    QLineEdit* SizeEdit() { return m_dlg->findChildren<QLineEdit*>().at(0); }
    QLineEdit* FolderEdit() { return m_dlg->findChildren<QLineEdit*>().at(1); }
    QSlider* Slider() { return m_dlg->findChild<QSlider*>(); }

    void Open(int language, int granularity, const QString& folder)
    {
        // Drops an instance made earlier, so that the next one starts under the folder init() has
        // set.
        LocalConfig::ReleaseInstance();
        LocalConfig* config = LocalConfig::GetInstance();
        QVERIFY(config != nullptr);
        config->SetLanguage(language);
        config->SetGranularity(granularity);
        config->SetOutputDir(folder);
        // The texts stay English whatever `language` was stored, so the stored number and the
        // language on show can differ, as with 18.
        SetCurrentLanguage(LANGUAGE_ENGLISH);
        m_dlg = std::make_unique<SystemSettingDlg>();
        QVERIFY(m_dlg->InitDialog());
    }

    // Types into the package-size edit as a user does, then presses OK.
    void TypeAndAccept(const QString& text)
    {
        // The edit already holds the loaded size. Without the clear, typing "100" over a loaded
        // 100 would give "100100".
        SizeEdit()->clear();
        QTest::keyClicks(SizeEdit(), text);
        m_dlg->OnBtnOKClicked();
        QCOMPARE(m_dlg->result(), 1);
    }

private slots:
    void initTestCase() { LoadAllLanguageTables(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        pendula::SetProgramFolder(m_dir->path());
    }

    void cleanup()
    {
        // The dialog goes before the configuration instance it was filled from.
        m_dlg.reset();
        LocalConfig::ReleaseInstance();
    }

    void loadsTheCurrentSettings()
    {
        Open(1, 300, "/tmp/out");
        QCOMPARE(SizeEdit()->text(), QString("300"));
        QCOMPARE(Slider()->value(), 300);
        QCOMPARE(FolderEdit()->text(), QString("/tmp/out"));
        QVERIFY(FolderEdit()->isReadOnly());
        // Covers the way from slider to edit; packageSizeRules() covers the way from edit to
        // slider.
        Slider()->setValue(800);
        QCOMPARE(SizeEdit()->text(), QString("800"));
    }

    // The edit and slider columns hold what stands after typing and before OK, the stored column
    // what OK writes. A number that is too large is cut in the edit at once. One that is too small
    // stays as typed, while the slider stops at 50 and 50 is stored.
    void packageSizeRules_data()
    {
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("stored");
        QTest::newRow("above the range") << 300 << "5000"
                                         << "2047" << 2047 << 2047;
        QTest::newRow("below the range") << 300 << "3"
                                         << "3" << 50 << 50;
        // The slider still stands at 300 yet 50 is stored, so OK does not simply write the
        // slider's value.
        QTest::newRow("empty") << 300 << ""
                               << "" << 300 << 50;
        // The number exceeds a 32-bit int, and must still end at 2047 and not as a failed
        // conversion.
        QTest::newRow("many digits") << 300 << "99999999999"
                                     << "2047" << 2047 << 2047;
        QTest::newRow("letters refused") << 300 << "ab"
                                         << "" << 300 << 50;
        QTest::newRow("typed digit by digit") << 300 << "700"
                                              << "700" << 700 << 700;
        // The edit passes through "1" and "15", both under 50. Raising them to 50 during typing
        // would spoil the digits that follow.
        QTest::newRow("starting with a small digit") << 300 << "1500"
                                                     << "1500" << 1500 << 1500;
    }

    void packageSizeRules()
    {
        QFETCH(int, loaded);
        QFETCH(QString, typed);
        QFETCH(QString, edit);
        QFETCH(int, slider);
        QFETCH(int, stored);
        Open(1, loaded, "/tmp/out");
        SizeEdit()->clear();
        QTest::keyClicks(SizeEdit(), typed);
        QCOMPARE(SizeEdit()->text(), edit);
        QCOMPARE(Slider()->value(), slider);
        m_dlg->OnBtnOKClicked();
        QCOMPARE(m_dlg->result(), 1);
        QCOMPARE(ReadIni("SysCfg/Granularity").toInt(), stored);
    }

    void languageIsWrittenBackAsLoaded_data()
    {
        QTest::addColumn<int>("language");
        for (int language : {0, 1, 5, 6, 18})
            QTest::newRow(qPrintable(QString::number(language))) << language;
    }

    void languageIsWrittenBackAsLoaded()
    {
        QFETCH(int, language);
        Open(language, 100, "/tmp/out");
        TypeAndAccept("100");
        QCOMPARE(ReadIni("SysCfg/Language").toInt(), language);
        QCOMPARE(ReadIni("SysCfg/OutputDir").toString(), QString("/tmp/out"));
    }

    void nothingIsWrittenWithoutOk_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("title close") << "close";
        QTest::newRow("escape") << "escape";
    }

    void nothingIsWrittenWithoutOk()
    {
        QFETCH(QString, how);
        Open(1, 300, "/tmp/out");
        // The whole file is kept as bytes, so a change to any key would show, not just one to the
        // size.
        const QByteArray before = [this] {
            QFile file(IniPath());
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        // exec() blocks until the dialog closes, so the steps are queued first and run inside its
        // event loop.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == m_dlg.get(), 30000);
            // Gives the dialog an unsaved change, 900 against the loaded 300, which must be
            // dropped on each way out.
            SizeEdit()->setText("900");
            if (how == "cancel") {
                m_dlg->OnBtnCancelClicked();
            } else if (how == "close") {
                m_dlg->On_Exit();
            } else {
                QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
            }
        });
        QCOMPARE(m_dlg->exec(), 0);
        QFile file(IniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void pickerCreatesTheStartFolderAndKeepsTheEditOnCancel()
    {
        // Three levels are missing, so creating the last folder alone would not be enough.
        const QString missing = m_dir->filePath("a/b/c");
        Open(1, 100, missing);
        ModalAnswer answer;
        m_dlg->OnBtnSelOutputFolderClicked();
        QCOMPARE(answer.Seen().size(), 1);
        QVERIFY(QDir(missing).exists());
        QCOMPARE(FolderEdit()->text(), missing);
    }
};

QTEST_MAIN(SystemSettingDlgTest)
#include "SystemSettingDlgTest.moc"
