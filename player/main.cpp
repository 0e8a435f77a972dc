// The player's entry: every start is a process of its own with its own main window.
#include <QApplication>
#include <QDir>
#include <QStringList>

#include "CLanguageParser.h"
#include "CMirovoDlg.h"
#include "HeapPolicy.h"

int main(int argc, char** argv)
{
    pendula::SetProgramHeapPolicy();  // before Qt or a window starts a thread
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QDir::separator() +
                                 "plugins" + QDir::separator()));

    int result = -1;
    {
        CMirovoDlg mainWnd;
        if (!mainWnd.Init())
            return -1;
        mainWnd.show();
        mainWnd.RestorePlaylist();
        // Every argument is a path; Qt has decoded them from the system's encoding.
        const QStringList paths = QCoreApplication::arguments().mid(1);
        if (!paths.isEmpty())
            mainWnd.AddFilesToPlaylist(paths);
        result = QApplication::exec();
        mainWnd.SaveAndTeardown();
    }
    CLanguageParser::DeleteInstance();
    return result;
}
