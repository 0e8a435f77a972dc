// What the main-window tests share: a program folder of its own per case (with the build's skins,
// languages and language list linked in, so every case starts from the settings it writes), the
// media paths, and a main window playing a few files.
#pragma once

#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "DialogTestSupport.h"
#include "ProgramFolder.h"

namespace mainwndtest {

constexpr int kWaitMs = 30000;

class TestFolder {
public:
    TestFolder()
    {
        const QString bin = QCoreApplication::applicationDirPath();
        for (const char* name : {"skins", "languages", "GlobalLanguageConfig.xml"})
            QFile::link(bin + "/" + name, m_dir.path() + "/" + name);
        pendula::SetProgramFolder(m_dir.path());
    }
    ~TestFolder() { pendula::SetProgramFolder(QString()); }

    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// One program folder per case: Begin from the test's init(), End from its cleanup(), which also
// closes the messages the case left open.
class CaseFolder {
public:
    bool Begin()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_folder = std::make_unique<TestFolder>();
        return m_folder->IsValid();
    }
    void End()
    {
        dialogtest::TakeRefusals();
        m_folder.reset();
    }
    QString Path() const { return m_folder->Path(); }

private:
    std::unique_ptr<TestFolder> m_folder;
};

inline QString Fixture(const char* name)
{
    return qEnvironmentVariable("SUITE_FIXTURES_DIR") + "/" + name;
}

// Media a test makes for itself, kept for the whole run.
inline QTemporaryDir& MediaDir()
{
    static QTemporaryDir dir;
    return dir;
}

inline QString Media(const char* name)
{
    return MediaDir().filePath(name);
}

// Initialises and shows `main`, then plays `paths` in windows 0, 1, ... of a four-window layout.
inline void PlayInWindows(CMirovoDlg& main, const QStringList& paths)
{
    QVERIFY(main.Init());
    main.show();
    QVERIFY(main.PlayArea()->SetPlayWndNum(4));
    QVERIFY(main.AddFilesToPlaylist(paths));
    for (int i = 0; i < paths.size(); ++i)
        QTRY_COMPARE_WITH_TIMEOUT(main.PlayArea()->GetWndPlayState(i), 1, kWaitMs);
}

}  // namespace mainwndtest
