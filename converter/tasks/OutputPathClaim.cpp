#include "OutputPathClaim.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include "ConvertUtils.h"

namespace {

// More tasks of one source in one second than any queue holds.
constexpr int kMaxCounter = 10000;

}  // namespace

QString ClaimOutputPath(const QString& stem, const QString& extension, int fieldBytes,
                        QChar separator)
{
    for (int counter = 0; counter < kMaxCounter; ++counter) {
        const QString path = counter == 0 ? stem + extension
                                          : stem + separator + QString::number(counter) + extension;
        if (path.toUtf8().size() >= fieldBytes) {
            return QString();
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return path;
        }
        // Only a name that is taken is worth a next counter; any other failure repeats.
        if (!QFileInfo::exists(path)) {
            return QString();
        }
    }
    return QString();
}

void ReleaseEmptyClaim(const QString& path)
{
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isFile() && info.size() == 0) {
        QFile::remove(path);
    }
}

QString KeepAsPart(const QString& output, int fieldBytes)
{
    const QString stem = RemoveFileExtension(output);
    const QString part =
        ClaimOutputPath(stem + QStringLiteral("_part"), output.mid(stem.size()), fieldBytes);
    if (part.isEmpty()) {
        return output;
    }
    // The move replaces the empty claim in one step, so no other file takes the name meanwhile.
    if (std::rename(QFile::encodeName(output).constData(), QFile::encodeName(part).constData()) !=
        0) {
        ReleaseEmptyClaim(part);
        return output;
    }
    return part;
}
