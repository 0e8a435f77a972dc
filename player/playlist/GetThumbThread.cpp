/*
 * Examines queued files one after another on a worker thread and hands each result over through a
 * single slot. run takes a task, PlayForThumbnail plays it on the object's own port, and static
 * callbacks report the picture, encryption, index and end through atomic flags that the worker
 * polls. PublishResult then fills the record and clears m_bResultTaken; until TakeResult sets it
 * again, the record and m_imgThumb belong to the reader and the worker starts nothing new.
 */
#include "GetThumbThread.h"

#include <chrono>
#include <cstring>

#include <QDebug>

#include "CPlayHelper.h"
#include "DownSmpOneFrame.h"

namespace {

constexpr int kThumbWidth = 96;
constexpr int kThumbHeight = 64;
// I420 takes one and a half bytes per pixel: 96 x 64 gives 9216 bytes, within the 12288 of the
// scaled buffer.
constexpr int kScaledSize = kThumbWidth * kThumbHeight * 3 / 2;
constexpr int kScaledBufSize = kThumbWidth * kThumbHeight * 2;
// Five bytes per pixel make 30720, which leaves room for headers even with 4-byte pixels (24576).
constexpr int kBmpBufSize = kThumbWidth * kThumbHeight * 5;
constexpr int kKeyBytes = 16;
constexpr int kPathBufSize = 1040;
constexpr int kWaitStepMs = 50;

// The key as the playback layer takes it: UTF-8, at most 16 bytes, never cut inside a character.
QByteArray KeyBytes(const QString& key)
{
    QByteArray bytes = key.toUtf8();
    if (bytes.size() <= kKeyBytes)
        return bytes;
    int end = kKeyBytes;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to where that
    // character starts. Fifteen ASCII letters and a two-byte letter make 17 bytes; byte 16 is a
    // continuation, so 15 bytes are kept.
    while (end > 0 && (static_cast<uint8_t>(bytes[end]) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

}  // namespace

// What one examination finds out; the zero defaults are what gets published for anything that
// could not be determined.
struct GetThumbThread::Examination {
    uint64_t size = 0;
    uint32_t duration = 0;
    FILE_INFO_SYNC range{};
    bool failed = false;
};

GetThumbThread::GetThumbThread()
{
    // -1 marks a missing port; run then returns at once and no file is examined.
    if (!Kntr4_GetPort(&m_nPort))
        m_nPort = -1;
}

GetThumbThread::~GetThumbThread()
{
    // The worker uses the port, so it must have ended before the port is closed and freed.
    Stop();
    if (m_nPort >= 0) {
        Kntr4_CloseFile(m_nPort);
        Kntr4_FreePort(m_nPort);
        m_nPort = -1;
    }
}

bool GetThumbThread::start(QThread::Priority)
{
    if (m_bRunning)
        return false;
    // A thread that has finished by itself is still joinable, and assigning over a joinable
    // std::thread terminates the program.
    if (m_thread.joinable())
        m_thread.join();
    // Set before the thread exists, so isRunning is true as soon as start returns and a second
    // call is refused.
    m_bRunning = true;
    m_thread = std::thread([this] {
        run();
        m_bRunning = false;
    });
    return true;
}

// The worker checks m_bStop between files and while it waits for a picture, so the join can take a
// moment. Must not be called from the worker itself, which cannot join itself.
bool GetThumbThread::Stop()
{
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

bool GetThumbThread::AddTask(QString path, QString key)
{
    return !path.isEmpty() && m_taskList.Append({path, key});
}

bool GetThumbThread::AddTaskFront(QString path, QString key)
{
    return !path.isEmpty() && m_taskList.Prepend({path, key});
}

// Affects only waiting tasks. A file that run has already taken is still examined and published,
// so the receiver must cope with a path it no longer wants.
bool GetThumbThread::RemoveTask(QString path)
{
    if (path.isEmpty())
        return false;
    m_taskList.Remove(path);
    return true;
}

bool GetThumbThread::ClearTasks()
{
    m_taskList.Clear();
    return true;
}

bool GetThumbThread::TakeResult(Item_FileInfo* info, QImage* image)
{
    // Only a published result may be read; the worker owns the record until then.
    if (info == nullptr || image == nullptr || m_bResultTaken.load())
        return false;
    info->CopyInfoFrom(m_stResult);
    m_imgThumb.swap(*image);
    // Set last: from here on the worker may overwrite both the record and the image.
    m_bResultTaken = true;
    return true;
}

void GetThumbThread::run()
{
    if (m_nPort < 0)
        return;
    while (!m_bStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The previous result is still waiting to be read, so the queue is left alone.
        if (!m_bResultTaken)
            continue;
        ThumbTask task;
        if (!m_taskList.TakeFirst(&task))
            continue;
        Examination exam;
        m_bEncrypted = false;
        m_strCurPath = task.path;
        // TakeResult swapped the caller's old image in here; without the reset, a file that yields
        // no picture would be published with it.
        m_imgThumb = QImage();
        bool exists = false;
        if (!CPlayHelper::IsFileExist(task.path, &exists) || !exists) {
            exam.failed = true;
        } else {
            CPlayHelper::GetFileDiskSize(task.path, exam.size);
            // A recording without recorder time still plays: it gets no range, not the invalid
            // mark.
            if (!CPlayHelper::GetFileGlobalTimeRange(task.path, &exam.range))
                exam.range = FILE_INFO_SYNC{};
            exam.failed = !PlayForThumbnail(task, &exam);
        }
        PublishResult(task, exam);
    }
    qDebug() << "GetThumbThread break";
    qDebug() << "GetThumbThread stop";
}

// Failures while preparing the port or the path return true: they say nothing against the file,
// which is then published without picture or duration but not as invalid.
bool GetThumbThread::PlayForThumbnail(const ThumbTask& task, Examination* exam)
{
    Kntr4_CloseFile(m_nPort);
    if (!Kntr4_SetEncryptTypeCallBack(m_nPort, 1, EncTypeCallBack, this)) {
        qDebug() << "GetThumbThread::run() Callback_EncryptType Fail GetLastError()="
                 << Kntr4_GetLastError(m_nPort);
        return true;
    }
    if (!Kntr4_SetDecCallBackExMend(m_nPort, DecCallBack, nullptr, 0, this)) {
        qDebug() << "GetThumbThread::run() Kntr4_SetDecCallBackExMend Fail GetLastError()="
                 << Kntr4_GetLastError(m_nPort);
        return true;
    }
    if (!Kntr4_SetFileEndCallback(m_nPort, FileEndCallBack, this)) {
        qDebug() << "GetThumbThread::run() Kntr4_SetFileEndCallback Fail GetLastError()="
                 << Kntr4_GetLastError(m_nPort);
        return true;
    }
    if (!Kntr4_SetFileRefCallBack(m_nPort, FileRefCallBack, this)) {
        qDebug() << "GetThumbThread::run() Kntr4_SetFileRefCallBack Fail GetLastError()="
                 << Kntr4_GetLastError(m_nPort);
        return true;
    }
    if (!task.key.isEmpty()) {
        char key[kKeyBytes] = {};
        const QByteArray bytes = KeyBytes(task.key);
        // KeyBytes returns at most 16 bytes, so the copy fits; a shorter key stays padded with
        // zeros. The length is passed in bits, 128.
        std::memcpy(key, bytes.constData(), static_cast<size_t>(bytes.size()));
        Kntr4_SetSecretKey(m_nPort, 1, key, kKeyBytes * 8);
    }
    char path[kPathBufSize];
    if (!CPlayHelper::UnicodeToAscii(task.path, path, kPathBufSize))
        return true;
    // Cleared before opening, so that an index report arriving soon after it is not wiped out.
    m_bIndexed = false;
    if (!Kntr4_OpenFile(m_nPort, path)) {
        qDebug() << "GetThumbThread::run() Kntr4_OpenFile Fail GetLastError()="
                 << Kntr4_GetLastError(m_nPort);
        return false;
    }
    exam->duration = Kntr4_GetFileTime(m_nPort);
    m_bKeyGiven = !task.key.isEmpty();
    // A given key counts as encryption until EncTypeCallBack stores what the layer reports.
    m_bEncrypted = m_bKeyGiven.load();
    m_bDone = false;
    // The flags must be ready before Kntr4_Play, as the callbacks may come as soon as it starts.
    m_bWantFrame = true;
    if (!Kntr4_Play(m_nPort, nullptr)) {
        qDebug() << "GetThumbThread::run() Kntr4_Play Fail GetLastError()="
                 << Kntr4_GetLastError(m_nPort);
        Kntr4_CloseFile(m_nPort);
        return false;
    }
    // The length at opening is judged from the file's first megabytes and only estimated for a
    // longer file whose stamps start over (files joined end to end); the file index counts every
    // picture, and comes within the same bound for all but very long files.
    int waited = 0;
    // Waits for both picture and index, in steps of 50 ms: the default limit of 4000 ms allows 80
    // steps. m_bDone also becomes true at the file's end, so a file without a picture need not use
    // up the limit.
    while (!(m_bDone && m_bIndexed) && !m_bStop && waited < m_nFrameWaitMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
        waited += kWaitStepMs;
    }
    if (!m_bDone)
        qDebug() << "GetThumbThread::run() wait DecCallback";
    if (m_bIndexed)
        exam->duration = Kntr4_GetFileTime(m_nPort);
    Kntr4_Stop(m_nPort);
    Kntr4_CloseFile(m_nPort);
    return true;
}

void GetThumbThread::PublishResult(const ThumbTask& task, const Examination& exam)
{
    // Starts from an empty record so that nothing of the previous file remains. The thumbnail is
    // not part of it; it waits in m_imgThumb.
    m_stResult = Item_FileInfo();
    m_stResult.bInvalid = exam.failed;
    m_stResult.nMediaType = exam.failed ? 0 : 1;
    m_stResult.strPath = m_strCurPath;
    m_stResult.nFileSize = exam.size;
    m_stResult.bEncrypted = m_bEncrypted;
    m_stResult.stBeginTime = exam.range.stBeginTime;
    m_stResult.stEndTime = exam.range.stEndTime;
    m_stResult.nDuration = exam.duration;
    m_stResult.strKey = task.key;
    m_stResult.bEncryptChecked = true;
    // Must come after the last field and before the signal: earlier, the GUI thread could read a
    // half-filled record; later, TakeResult could find nothing pending.
    m_bResultTaken = false;
    emit Sig_FileInfoReady();
    m_strCurPath.clear();
}

bool GetThumbThread::SeveDecData(const char* buffer, int size, const KNTR4_FRAME_INFO* frameInfo)
{
    // The exchange lets one frame per file through, even if callbacks overlap; later frames are
    // ignored.
    if (!m_bWantFrame.exchange(false))
        return true;
    // A full I420 picture is needed: 352 x 288 takes 152064 bytes.
    if (size < frameInfo->nWidth * frameInfo->nHeight * 3 / 2)
        return false;
    m_pScaledBuf.resize(kScaledBufSize);
    DownSmpParam param{reinterpret_cast<unsigned char*>(const_cast<char*>(buffer)),
                       frameInfo->nWidth,
                       frameInfo->nHeight,
                       m_pScaledBuf.data(),
                       kThumbWidth,
                       kThumbHeight};
    if (TOVDS_DownSmpOneFrame(&param) != DOWNSMP_OK) {
        qDebug() << "GetThumbThread::SeveDecData() TOVDS_DownSmpOneFrame fail";
        return false;
    }
    m_pBmpBuf.resize(kBmpBufSize);
    int32_t length = 0;
    if (!Kntr4_ConvertToBmp(m_pScaledBuf.data(), kScaledSize, kThumbWidth, kThumbHeight,
                            KNTR4_T_I420, m_pBmpBuf.data(), kBmpBufSize, &length)) {
        qDebug() << "GetThumbThread::SeveDecData() Kntr4_ConvertToBmp Fail GetLastError()="
                 << Kntr4_GetLastError(m_nPort);
        return false;
    }
    m_imgThumb.loadFromData(m_pBmpBuf.data(), length, "BMP");
    // Set only after the image is loaded, because the worker may stop waiting and publish as soon
    // as it sees the flag.
    m_bDone = true;
    return true;
}

void GetThumbThread::EncTypeCallBack(int32_t, KNTR4_ENCRYPT_INFO* info, void* user, int32_t)
{
    if (info == nullptr || user == nullptr)
        return;
    auto* self = static_cast<GetThumbThread*>(user);
    self->m_bEncrypted = info->nEncryptType != 0;
    // The layer reports plain files too; only an encrypted file without a key shows no picture,
    // so only then is waiting for one pointless.
    if (info->nEncryptType != 0 && !self->m_bKeyGiven)
        self->m_bDone = true;
}

// Other frame types are dropped before SeveDecData, so they do not use up the one frame it
// accepts.
void GetThumbThread::DecCallBack(int32_t, char* buffer, int32_t size, KNTR4_FRAME_INFO* frameInfo,
                                 void* user, int32_t)
{
    if (user == nullptr || frameInfo == nullptr || frameInfo->nType != KNTR4_T_I420)
        return;
    static_cast<GetThumbThread*>(user)->SeveDecData(buffer, size, frameInfo);
}

// Lets PlayForThumbnail read the duration again, now from the complete index.
void GetThumbThread::FileRefCallBack(int32_t, void* user)
{
    if (user != nullptr)
        static_cast<GetThumbThread*>(user)->m_bIndexed = true;
}

void GetThumbThread::FileEndCallBack(int32_t, void* user)
{
    if (user != nullptr)
        static_cast<GetThumbThread*>(user)->m_bDone = true;
}
