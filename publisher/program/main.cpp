// The publisher Sendaro: one instance per user; the first picks the stream server's ports, opens
// the main window and runs until it is closed. A later start brings that window forward and ends.
#include <QCoreApplication>
#include <QDir>

#include "CLanguageParser.h"
#include "LibavLogLines.h"
#include "PickServerPorts.h"
#include "Sendaro.h"
#include "SingleApplication.h"
#include "StartupArguments.h"
#include "WindowPositionSync.h"

int main(int argc, char** argv)
{
    SingleApplication app(argc, argv, QStringLiteral("Sendaro"));
    if (app.alreadyRunning())
        return 0;
    WindowPositionSync::Install();
    ravlink::InstallLibavLogLines();
    QCoreApplication::addLibraryPath(
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QDir::separator() +
                                 "plugins" + QDir::separator()));
    const StartupArguments arguments = ParseStartupArguments(QCoreApplication::arguments().mid(1));
    if (!PickServerPorts())
        return -1;
    int result = -1;
    {
        Sendaro window;
        if (!window.Init(arguments.languageGiven, arguments.language, arguments.skin))
            return -1;
        app.setMainWindow(&window);
        window.show();
        result = QApplication::exec();
        app.setMainWindow(nullptr);
    }
    CLanguageParser::DeleteInstance();
    return result;
}
