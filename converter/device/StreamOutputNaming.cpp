/*
 * Builds the paths of device recordings: a proposed file for a new task, and a claimed one for
 * each start. Both are plain string work, except that the claim goes through ClaimOutputPath,
 * which receives '-' as the separator for its counter.
 */
#include "StreamOutputNaming.h"

#include <QDir>

#include "ConvertUtils.h"
#include "OutputPathClaim.h"

namespace {

// No record field holds a recording's name: the system's path limit is the bound.
constexpr int kMaxPathBytes = 4096;

bool IsSafeCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
           c == QLatin1Char('_') || c == QLatin1Char('-');
}

}  // namespace

QString SafeFileNameComponent(const QString& text)
{
    if (text.isEmpty()) {
        return QStringLiteral("device");
    }
    QString safe;
    safe.reserve(text.size());
    bool leading = true;
    // The flag holds only while every character so far was a dot: "..cam:1" becomes "__cam_1",
    // while the dot in "a.b" stays.
    for (const QChar c : text) {
        leading = leading && c == QLatin1Char('.');
        safe.append(IsSafeCharacter(c) && !leading ? c : QLatin1Char('_'));
    }
    return safe;
}

QString StreamItemOutputPath(const QString& folder, const QString& address)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/'))) {
        path.append(QLatin1Char('/'));
    }
    return path + SafeFileNameComponent(address) + QStringLiteral(".mp4");
}

bool IsPathInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty()) {
        return false;
    }
    // Cleaning resolves "..", so "/rec/../etc/x" counts as "/etc/x". The closing slash keeps
    // "/rec2/a" from passing as inside "/rec", and the length test rejects the folder itself when
    // it is "/".
    QString root = QDir::cleanPath(folder);
    if (!root.endsWith(QLatin1Char('/'))) {
        root.append(QLatin1Char('/'));
    }
    const QString cleaned = QDir::cleanPath(path);
    return cleaned.size() > root.size() && cleaned.startsWith(root);
}

QString ClaimStreamRecordingPath(const QString& taskPath, const QDateTime& start,
                                 const QString& extension)
{
    const QString stem =
        RemoveFileExtension(taskPath) + start.toString(QStringLiteral("_yyyyMMddhhmmss"));
    return ClaimOutputPath(stem, extension, kMaxPathBytes, QLatin1Char('-'));
}
