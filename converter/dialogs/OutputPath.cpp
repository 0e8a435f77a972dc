/*
 * Joins output paths with a single separator and creates missing saving folders.
 */
#include "OutputPath.h"

#include <QDir>
#include <QFileInfo>

QString JoinOutputPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool EnsureOutputFolder(const QString& folder)
{
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    // Tested afresh, so a plain file of that name counts as failure.
    return QFileInfo(folder).isDir();
}
