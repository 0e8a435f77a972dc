/*
 * Builds a picture's path from its time and window number, then claims a free path on disk by
 * creating the file empty.
 */
#include "CaptureFileName.h"

#include <QFile>
#include <QFileInfo>

#include "CPlayHelper.h"

namespace {

constexpr int kMaxVariants = 1000;

}  // namespace

QString CaptureFileName::Make(const QString& folder, int picType, int wndIndex,
                              const QDateTime& when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    const QString name =
        QString::asprintf("picture%04d%02d%02d_%02d%02d%02d%03d_%d.%s", date.year(), date.month(),
                          date.day(), time.hour(), time.minute(), time.second(), time.msec(),
                          wndIndex, picType == 0 ? "bmp" : "jpeg");
    return CPlayHelper::LinkFolderAndFileName(folder, name);
}

QString CaptureFileName::Reserve(const QString& wanted)
{
    const QFileInfo info(wanted);
    // Only the last suffix is split off, so "a.b.bmp" is followed by "a.b_1.bmp".
    const QString stem = info.path() + "/" + info.completeBaseName();
    const QString suffix = "." + info.suffix();
    for (int variant = 0; variant < kMaxVariants; ++variant) {
        const QString path = variant == 0 ? wanted : stem + "_" + QString::number(variant) + suffix;
        QFile file(path);
        // NewOnly makes the test and the creation one step, so two callers cannot both get the
        // same name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        if (!file.exists())
            return QString();  // the folder refuses new files
    }
    return QString();
}
