/*
 * Turns paths, sizes and lengths into texts for display and copies text between UTF-8 bytes and
 * QString under a size limit. The functions do not call one another, so they may be used in any
 * order. An empty path, a file that cannot be opened or a null copy target gives an empty text, 0
 * or false instead of an error.
 */
#include "ConvertUtils.h"

#include <cstring>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTime>

namespace {

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = kKiB * 1024;
constexpr int64_t kGiB = kMiB * 1024;
constexpr int kFieldBytes = 256;

}  // namespace

QString GetFileName(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

QString GetFileDir(const QString& path)
{
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString RemoveFileExtension(const QString& path)
{
    // Comparing the positions tells an extension from a dot in a folder name: "a.b/clip" has its
    // dot at 1 and its slash at 3, so it stays whole. With neither present both are -1 and the
    // text is unchanged too.
    const int slash = path.lastIndexOf('/');
    const int dot = path.lastIndexOf('.');
    return dot > slash ? path.left(dot) : path;
}

QString TruncateWithEllipsis(const char* field, int position)
{
    // The length stops at 256 bytes, so a field filled to its end without a terminating zero is
    // not read past.
    QString text = QString::fromUtf8(field, static_cast<int>(strnlen(field, kFieldBytes)));
    // Below 3 there is no room for the dots. With position 10, a text of 12 characters keeps its
    // first 7 and gains "...".
    if (position < 3 || text.size() <= position) {
        return text;
    }
    return text.left(position - 3) + QStringLiteral("...");
}

int64_t GetFileSize(const QString& path)
{
    if (path.isEmpty()) {
        return 0;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return file.size();
}

QString FormatDuration(int64_t milliseconds)
{
    // The remainder fits an int and one day of QTime: 90000000 ms leaves 3600000 and shows
    // "01:00:00".
    constexpr int64_t kDayMs = 86400000;
    return QTime(0, 0)
        .addMSecs(static_cast<int>(milliseconds % kDayMs))
        .toString(QStringLiteral("HH:mm:ss"));
}

// 5000000 bytes over 40000 ms give 40000000 / 40000 = 1000; a fraction is dropped.
int32_t AverageBitRateKbps(int64_t bytes, int64_t durationMs)
{
    // Bits per millisecond are kbit/s.
    return durationMs > 0 && bytes > 0 ? static_cast<int32_t>(bytes * 8 / durationMs) : 0;
}

QString FormatFileSize(int64_t size)
{
    if (size < kKiB) {
        return QStringLiteral("%1 B").arg(size);
    }
    if (size < kMiB) {
        return QString::asprintf("%.2f KB", static_cast<float>(size) / kKiB);
    }
    if (size < kGiB) {
        return QString::asprintf("%.2f MB", static_cast<float>(size) / kMiB);
    }
    return QString::asprintf("%.2f GB", static_cast<float>(size) / kGiB);
}

QString BrowseForFolder(QWidget* owner, const QString& title)
{
    if (owner == nullptr || title.isEmpty()) {
        return QString();
    }
    return QFileDialog::getExistingDirectory(owner, title);
}

bool WideToAnsi(const QString* text, char* buffer, int capacity)
{
    if (text == nullptr || buffer == nullptr || capacity <= 0) {
        return false;
    }
    const QByteArray bytes = text->toUtf8();
    // The terminating zero needs a byte as well, so 10 bytes need a capacity of 11. A refusal
    // leaves the buffer untouched.
    if (bytes.size() >= capacity) {
        return false;
    }
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return true;
}

bool AnsiToWide(const char* text, QString* buffer, int capacity)
{
    if (text == nullptr || buffer == nullptr || capacity <= 0) {
        return false;
    }
    // Here the capacity counts UTF-16 units of the result, not bytes of the input.
    const QString converted = QString::fromUtf8(text);
    if (converted.size() >= capacity) {
        return false;
    }
    *buffer = converted;
    return true;
}
