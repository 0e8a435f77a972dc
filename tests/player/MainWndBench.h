// A whole main window over the call-recording fakes of the playback and stream-client layers, in a
// program folder of its own (with the build's skins and languages), initialised and shown, with
// helpers that bring its play windows to a state.
#pragma once

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "CDlgShow.h"
#include "CMirovoDlg.h"
#include "FakeKinetra.h"
#include "FakeRavlink.h"
#include "NonModalMessageBox.h"
#include "OpenInfo.h"
#include "PlayWndTestBench.h"
#include "PlayerCfgHelper.h"
#include "ProgramFolder.h"

class MainWndBench {
public:
    static constexpr int kWaitMs = 30000;

    // `config`, when given, is written as the player's configuration before the window starts.
    explicit MainWndBench(const PlayerConfig* config = nullptr)
    {
        FakeKinetra::Get().Reset();
        FakeRavlink::Get().Reset();
        const QString bin = QCoreApplication::applicationDirPath();
        for (const char* name : {"skins", "languages", "GlobalLanguageConfig.xml"})
            QFile::link(bin + "/" + name, Folder() + "/" + name);
        pendula::SetProgramFolder(Folder());
        if (config != nullptr) {
            PlayerConfig copy = *config;
            PlayerCfgHelper helper(Folder() + "/key");
            helper.WriteConfigFile(Folder() + "/PlayerConfig.xml", &copy);
        }
        main = std::make_unique<CMirovoDlg>();
        initialised = main->Init();
        main->setGeometry(40, 40, 1160, 660);
        main->show();
        area = main->PlayArea();
    }

    ~MainWndBench()
    {
        if (main->IsFullScreen())
            main->On_FullScreen();
        main.reset();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<NonModalMessageBox*>(w) != nullptr)
                delete w;
        }
        pendula::SetProgramFolder(QString());
    }

    QString Folder() const { return m_dir.path(); }

    // Opens a local file in window `i` and waits until it plays.
    bool PlayFile(int i, const QString& path = "/media/clip.mp4")
    {
        OpenInfo info;
        info.nMediaType = 1;
        info.strPath = path;
        if (!area->OpenInWnd(i, &info))
            return false;
        return QTest::qWaitFor([&] { return area->GetWndPlayState(i) == 1; }, kWaitMs);
    }

    // Opens a stream in window `i` and lets the fake stream client deliver its description.
    bool PlayStream(int i, bool hardDecode)
    {
        OpenInfo info;
        info.nMediaType = 2;
        info.strPath = "rtsp://127.0.0.1:8554/cam";
        info.bHardDecode = hardDecode;
        if (!area->OpenInWnd(i, &info))
            return false;
        FakeRavlink::Get().Deliver(0, {'v', '=', '0', '\r', '\n'});
        PlayWndTestBench::Drain();
        return QTest::qWaitFor([&] { return area->GetWndPlayState(i) == 1; }, kWaitMs);
    }

    // The texts of the message boxes that are open.
    static QStringList OpenBoxTexts()
    {
        QStringList texts;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<NonModalMessageBox*>(w) == nullptr || !w->isVisible())
                continue;
            for (const QLabel* label : w->findChildren<QLabel*>()) {
                if (!label->text().isEmpty())
                    texts << label->text();
            }
        }
        return texts;
    }

    bool initialised = false;
    std::unique_ptr<CMirovoDlg> main;
    CDlgShow* area = nullptr;

private:
    QTemporaryDir m_dir;
};
