/*
 * Finds the reason by elimination: the tests run from the plainest cause to the most specific and
 * the first match is returned. Nothing here detects damage itself; it is what remains once every
 * other test has passed.
 */
#include "OpenFailureReason.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "CPlayHelper.h"
#include "CPlayWnd.h"

OpenFailureReason ReasonOpenFailed(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {"IDS_MainWnd_OpenFailNotFound", "The file does not exist."};
    QFile file(path);
    // A directory exists but is no regular file; opening the file shows whether it can really be
    // read.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return {"IDS_MainWnd_OpenFailUnreadable", "The file cannot be read."};
    if (CPlayWnd::IsSoundOnlyFile(path))
        return {"IDS_MainWnd_OpenFailSoundOnly",
                "The file holds sound only: there is no picture to show."};
    if (!QImageReader::imageFormat(path).isEmpty())
        return {"IDS_MainWnd_OpenFailPicture", "The file holds a still picture, not a recording."};
    // A media suffix or our media header says what the file was meant to be.
    if (!CPlayHelper::CheckFile(path))
        return {"IDS_MainWnd_OpenFailNotMedia", "The file is not a recording or a media file."};
    return {"IDS_MainWnd_OpenFailDamaged", "The file is damaged or truncated."};
}
