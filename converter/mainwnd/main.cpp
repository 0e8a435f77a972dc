// The converter Quintara: prepares the application, applies a language code from the command
// line, opens the main window and turns the files named on the command line into tasks; SIGTERM
// ends it as the user's exit does.
#include <QApplication>
#include <QFile>
#include <QIcon>

#include "ConverterFrameTexts.h"
#include "LanguageCodeMap.h"
#include "LanguageTables.h"
#include "LocalConfig.h"
#include "QuintarDlg.h"
#include "SkinManager.h"
#include "TerminationSignal.h"
#include "WindowPositionSync.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    WindowPositionSync::Install();
    // Plug-ins only from the program's own folder (and Qt's system path), never from whatever
    // folder the program was started in.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/plugins"));
    LoadAllLanguageTables();
    InstallConverterFrameTexts();
    SkinManager::GetInstance();
    LocalConfig::GetInstance();

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    int code = 0;
    if (!arguments.isEmpty() && ParseLanguageCode(arguments.first(), &code)) {
        if (LocalConfig* config = LocalConfig::GetInstance()) {
            config->SetLanguage(LanguageIndexOfCode(code));
        }
    }

    QuintarDlg window;
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Quintar/Resources/logo.png")));
    QStringList files;
    for (const QString& argument : arguments) {
        if (QFile::exists(argument)) {
            files.append(argument);
        }
    }
    window.Init();
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::SigTerminated, &window,
                     &QuintarDlg::OnTerminated);
    window.show();
    window.AddFiles(files);
    return QApplication::exec();
}
