#include "LeftOverParts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The suffix the conversion layer gives the output it is still writing.
const QRegularExpression& TemporarySuffix()
{
    static const QRegularExpression suffix(QStringLiteral("\\.part-[0-9a-f]{8}$"));
    return suffix;
}

// Whether no conversion writes `path`: it holds bytes and can be locked. A conversion makes its
// part empty and then locks it: one still empty may be one whose lock is about to come, and taking
// its lock then, however briefly, would leave that conversion writing unlocked. The lock is given
// back at once.
bool Abandoned(const QString& path)
{
    if (QFileInfo(path).size() == 0) {
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

}  // namespace

QStringList FindLeftOverParts(const QString& folder)
{
    QStringList parts;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (TemporarySuffix().match(name).hasMatch() && Abandoned(path)) {
            parts.append(path);
        }
    }
    return parts;
}

int RemoveLeftOverParts(const QStringList& parts)
{
    int removed = 0;
    for (const QString& part : parts) {
        if (!TemporarySuffix().match(part).hasMatch() || !Abandoned(part) || !QFile::remove(part)) {
            continue;
        }
        ++removed;
        // The claim of the output's name was that conversion's: "<name>.part", empty.
        QString claim = part;
        claim.remove(TemporarySuffix());
        claim += QStringLiteral(".part");
        if (QFileInfo(claim).isFile() && QFileInfo(claim).size() == 0) {
            QFile::remove(claim);
        }
    }
    return removed;
}
