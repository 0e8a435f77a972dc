// Test helper: the base of the main-window tests. Each test function gets a shown window of its own
// over a temporary program folder, in English with the test skin; the few moves every main-window
// test makes (rows from fixtures, a stream row started, a button click) are here too.
#pragma once

#include <memory>

#include <QAbstractButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "FileCvtTableWidget.h"
#include "FileTaskKit.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "ProgramFolder.h"
#include "QuintarDlg.h"
#include "StreamCvtStateWidget.h"
#include "StreamCvtTableWidget.h"
#include "TestSkinFolder.h"

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PrepareLanguages(); }
    void init()
    {
        QVERIFY(OpenWindow());
        m_dlg->show();
    }
    void cleanup() { CloseWindow(); }

protected:
    std::unique_ptr<TestSkinFolder> m_skin;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuintarDlg> m_dlg;

    // Once per test program.
    void PrepareLanguages()
    {
        m_skin = std::make_unique<TestSkinFolder>();
        LoadAllLanguageTables();
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }

    // A window of its own, with a fresh folder and configuration, writing into `outputDir` (empty:
    // the fresh folder); false when it did not start.
    bool OpenWindow(const QString& outputDir = QString())
    {
        m_dir = std::make_unique<QTemporaryDir>();
        pendula::SetProgramFolder(m_dir->path());
        LocalConfig::ReleaseInstance();
        LocalConfig::GetInstance()->SetOutputDir(outputDir.isEmpty() ? m_dir->path() : outputDir);
        LocalConfig::GetInstance()->SetLanguage(LANGUAGE_ENGLISH);
        SetCurrentLanguage(LANGUAGE_ENGLISH);
        m_dlg = std::make_unique<QuintarDlg>();
        return m_dlg->Init();
    }

    void CloseWindow()
    {
        m_dlg.reset();
        LocalConfig::ReleaseInstance();
        m_dir.reset();
    }

    QString OutFolder() const { return m_dir->path() + QStringLiteral("/"); }

    void AddRows(const QStringList& sources)
    {
        for (const QString& source : sources) {
            ITEM_INFO item = filetaskkit::MakeItem(source, OutFolder());
            m_dlg->FileTable()->AddItem(item);
        }
    }

    // Adds `task` as the stream table's first row, makes it current and presses Start.
    void StartStreamRow(STREAM_ITEM_INFO task)
    {
        StreamCvtTableWidget* table = m_dlg->StreamTable();
        table->AddItem(task);
        table->setCurrentCell(0, 0);
        m_dlg->StartStreamButton()->click();
    }

    // The state cell of the stream table's first row; null without one.
    StreamCvtStateWidget* FirstStreamRowState() const
    {
        return qobject_cast<StreamCvtStateWidget*>(m_dlg->StreamTable()->cellWidget(0, 1));
    }

    void Click(const char* name)
    {
        auto* button = m_dlg->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QVERIFY(button != nullptr);
        button->click();
    }
};
