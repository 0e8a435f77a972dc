// CPlayHelper: paths, files and what lies inside media files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include "CPlayHelper.h"
#include "MediaFileProbe.h"
#include "RecorderTime.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"

namespace {

// Containers and elementary streams the player opens, besides files with our media header.
const QStringList kMediaSuffixes = {"mp4",  "m4v",  "mov",  "3gp",  "avi", "mkv",   "flv", "ts",
                                    "m2ts", "ps",   "mpg",  "mpeg", "vob", "rec",   "264", "h264",
                                    "265",  "h265", "hevc", "asf",  "wmv", "mjpeg", "mjpg"};

// With one kind of separator, the functions below can split Windows and Unix paths with the same
// search.
QString Slashed(QString path)
{
    return path.replace('\\', '/');
}

// Reads one mark of the file's first key frame; the answer is left untouched on failure.
bool ReadMark(const QString& path, bool pendula::RecordingFacts::*mark, bool* answer)
{
    // The marks are read into a local, and the member pointer then picks the one asked for, so one
    // reader serves both IsEncryption and IsSRFile.
    pendula::RecordingFacts marks;
    if (answer == nullptr || !pendula::ReadFirstKeyFrameMarks(path, &marks))
        return false;
    *answer = marks.*mark;
    return true;
}

bool StartsWithMediaHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A short file yields fewer bytes than asked for, so the size actually read is what goes to
    // the header reader.
    const QByteArray head = file.read(MEDIA_HEADER_SIZE);
    MediaHeader header;
    return media::ReadMediaHeader(reinterpret_cast<const uint8_t*>(head.constData()),
                                  static_cast<std::size_t>(head.size()), header);
}

}  // namespace

// A folder does not count as a file. The out parameter is optional and repeats the return value.
bool CPlayHelper::IsFileExist(QString path, bool* exists)
{
    const bool found = !path.isEmpty() && QFileInfo(path).isFile();
    if (exists != nullptr)
        *exists = found;
    return found;
}

bool CPlayHelper::CheckFile(QString path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    // A known suffix is enough by itself, in upper or lower case; the file is opened for its
    // header just when the suffix is not listed.
    return kMediaSuffixes.contains(info.suffix().toLower()) || StartsWithMediaHeader(path);
}

bool CPlayHelper::GetFileDiskSize(QString path, uint64_t& size)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    size = static_cast<uint64_t>(info.size());
    return true;
}

bool CPlayHelper::GetDiskFreeSpaceW(QString folder, uint64_t* freeBytes)
{
    if (freeBytes == nullptr || folder.isEmpty())
        return false;
    // A capture folder that does not exist yet is made on the file system of its nearest parent.
    QFileInfo existing(QDir::cleanPath(QDir(folder).absolutePath()));
    // With /data/new/day1 asked for and only /data present, the walk goes up two steps and
    // measures /data. The root test ends the loop even if nothing on the way exists.
    while (!existing.exists() && !existing.isRoot())
        existing = QFileInfo(existing.absolutePath());
    // The figure returned is what the current user may still write, which can be less than the
    // free space of the disk.
    const QStorageInfo storage(existing.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return false;
    *freeBytes = static_cast<uint64_t>(storage.bytesAvailable());
    return true;
}

QString CPlayHelper::GetFileNameFormPath(QString path)
{
    const QString slashed = Slashed(path);
    // Without a slash the search gives -1, so mid(0) returns the whole text; a path ending in a
    // slash gives an empty name.
    return slashed.mid(slashed.lastIndexOf('/') + 1);
}

QString CPlayHelper::GetFolderFromPath(QString path)
{
    const QString slashed = Slashed(path);
    const int slash = slashed.lastIndexOf('/');
    // A bare file name has no folder and gives an empty string, whereas "/a.mp4" lies in the root
    // and gives "/".
    if (slash < 0)
        return QString();
    return slash == 0 ? QString("/") : slashed.left(slash);
}

QString CPlayHelper::LinkFolderAndFileName(QString folder, QString name)
{
    QString relative = Slashed(name);
    // Leading slashes go so that "/rec" and "/a.mp4" join as "/rec/a.mp4"; with an empty folder
    // the result is always a relative path.
    while (relative.startsWith('/'))
        relative.remove(0, 1);
    if (folder.isEmpty())
        return relative;
    return folder.endsWith('/') ? folder + relative : folder + "/" + relative;
}

// The return value says whether the mark could be read; the mark itself is in the out parameter. A
// false return therefore does not mean "not encrypted".
bool CPlayHelper::IsEncryption(QString path, bool* encrypted)
{
    return ReadMark(path, &pendula::RecordingFacts::encrypted, encrypted);
}

// As with IsEncryption, test the return value before looking at the answer.
bool CPlayHelper::IsSRFile(QString path, bool* isFisheye)
{
    return ReadMark(path, &pendula::RecordingFacts::fisheye, isFisheye);
}

bool CPlayHelper::GetFileGlobalTimeRange(QString path, FILE_INFO_SYNC* range)
{
    pendula::MediaFileFacts facts;
    // The order of the tests below matters: probing fills the facts that the time reader then
    // takes as input.
    uint64_t begin = 0;
    uint64_t end = 0;
    if (range == nullptr || !pendula::ProbeMediaFile(path, &facts) ||
        !pendula::ReadRecorderTimeRange(path, facts, &begin, &end))
        return false;
    // The range is written before it is checked, so after a false return its contents must not be
    // used.
    pendula::StampToSystemTime(begin, &range->stBeginTime);
    pendula::StampToSystemTime(end, &range->stEndTime);
    return IsSystemTimeValid(&range->stBeginTime) && IsSystemTimeValid(&range->stEndTime);
}

bool CPlayHelper::AnalyzeFileInfo(QString path, _FA_FILE_INFO_* info)
{
    pendula::MediaFileFacts facts;
    if (info == nullptr || !pendula::ProbeMediaFile(path, &facts))
        return false;
    *info = facts.streams;
    return true;
}

// Finds the file that begins first and the file that ends last. For 10:00-10:30 and 10:10-11:00,
// range1 is the first file's own range and range2 the second's, not one merged span; a single file
// fills both. One file without a readable time fails the whole set, and the outputs are then
// untouched.
bool CPlayHelper::IsSynchronizeFiles(const QStringList& paths, FILE_INFO_SYNC* range1,
                                     FILE_INFO_SYNC* range2, std::vector<FILE_INFO_SYNC>& ranges)
{
    if (range1 == nullptr || range2 == nullptr || paths.isEmpty())
        return false;
    std::vector<FILE_INFO_SYNC> found;
    for (const QString& path : paths) {
        FILE_INFO_SYNC range{};
        if (!GetFileGlobalTimeRange(path, &range))
            return false;
        found.push_back(range);
    }
    // These point into the vector, which must not grow from here on.
    const FILE_INFO_SYNC* first = &found.front();
    const FILE_INFO_SYNC* last = &found.front();
    for (const FILE_INFO_SYNC& range : found) {
        if (IsOneTimeEarly(&range.stBeginTime, &first->stBeginTime))
            first = &range;
        if (IsOneTimeEarly(&last->stEndTime, &range.stEndTime))
            last = &range;
    }
    // The ruler lays out every minute of the scale; a bogus recorder time years away would stall
    // the window, so such a set is refused.
    if (GetTimeSpan_Day(&first->stBeginTime, &last->stEndTime) > kMaxSyncDays)
        return false;
    *range1 = *first;
    *range2 = *last;
    // Appended, not replaced: a caller that reuses the vector has to clear it first.
    ranges.insert(ranges.end(), found.begin(), found.end());
    return true;
}
