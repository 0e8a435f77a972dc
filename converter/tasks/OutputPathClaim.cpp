#include "OutputPathClaim.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include "ConvertUtils.h"

namespace {

// More tasks of one source in one second than any queue holds.
constexpr int kMaxCounter = 10000;

// The empty file that holds a name: beside it, so that nothing under the name itself looks
// finished before the conversion has moved its output there.
QString ClaimFileOf(const QString& path)
{
    return path + QStringLiteral(".part");
}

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
        if (QFileInfo::exists(path)) {
            continue;
        }
        QFile claim(ClaimFileOf(path));
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return path;
        }
        // Only a name that is taken is worth a next counter; any other failure repeats.
        if (!QFileInfo::exists(claim.fileName())) {
            return QString();
        }
    }
    return QString();
}

void ReleaseEmptyClaim(const QString& path)
{
    if (path.isEmpty()) {
        return;
    }
    const QFileInfo claim(ClaimFileOf(path));
    if (claim.isFile() && claim.size() == 0) {
        QFile::remove(claim.filePath());
    }
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0) {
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
    // The claim beside the part's name keeps any other task off it until the move is done.
    const bool moved = std::rename(QFile::encodeName(output).constData(),
                                   QFile::encodeName(part).constData()) == 0;
    ReleaseEmptyClaim(part);
    return moved ? part : output;
}
