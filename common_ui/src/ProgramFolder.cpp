/*
 * Settles two folders for the suite: the program's own and the one for its data. SetProgramFolder
 * stores an override under a lock, GetProgramFolder reads it and falls back to the executable's
 * folder, and GetProgramDataFolder starts from that answer.
 */
#include "ProgramFolder.h"

#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pendula {
namespace {

std::mutex g_folderLock;
QString g_folderOverride;

// All programs of the suite share one user folder, so the player's "GlobalConfig.xml" is the one
// the publisher reads.
constexpr const char* kSuiteFolderName = "SurveillanceVideoSuite";

QString UserDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + "/.config";
    const QString folder = QDir::cleanPath(base + "/" + kSuiteFolderName);
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

QString GetProgramFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_folderLock);
        if (!g_folderOverride.isEmpty())
            return g_folderOverride;
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

QString GetProgramDataFolder()
{
    const QString programFolder = GetProgramFolder();
    const QFileInfo info(programFolder);
    // Tested anew on every call, so the answer follows a later override or a change of the
    // folder's permissions.
    if (!programFolder.isEmpty() && info.isDir() && info.isWritable())
        return programFolder;
    return UserDataFolder();
}

void SetProgramFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(g_folderLock);
    // An empty folder drops the override, and the executable's folder counts again.
    g_folderOverride = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

}  // namespace pendula
