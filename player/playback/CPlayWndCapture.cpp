// The play window's snapshots and continuous capture: one picture on demand through the playback
// layer, and runs of pictures copied from the displayed frames and queued to the play area's
// capture worker. Snapshots and run control on the GUI thread; the frames come on the layer's
// display thread.
#include "CPlayWnd.h"

#include <algorithm>
#include <cstdlib>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>

#include "CConCapThread.h"
#include "CLanguageParser.h"
#include "CPlayHelper.h"
#include "CaptureFileName.h"
#include "LayerFailureLog.h"

namespace {

// Capture returns these to its caller and picks the on-screen text by them. "No space" is kept for
// a disk that answered; a failed question about free space counts as a plain failure.
constexpr int kCaptureFailed = 0;
constexpr int kCaptureSaved = 1;
constexpr int kCaptureNoSpace = 2;
constexpr int kCaptureNotWritten = 3;
// The longest gap of a run by time: a day. Longer gaps are taken as a day.
constexpr int kMaxConCapGapSeconds = 24 * 60 * 60;

// What a snapshot of this size may take: the layer's picture plus room for the encoder's worst
// case.
int64_t SnapshotBytes(int width, int height)
{
    // These half-height pictures get twice the room: 704 x 288 x 10 is 2,027,520 bytes, the same
    // as 704 x 576 at 5 bytes a pixel.
    const bool cif = width == 704 && (height == 288 || height == 240);
    // The cast comes before the products, so they are worked out in 64 bits. A 1920 x 1080 picture
    // gives 10,368,000 bytes.
    return static_cast<int64_t>(width) * height * (cif ? 10 : 5);
}

// The result is false both for a full disk and for an unanswered question; pKnown tells the two
// apart. Free space exactly equal to the need is not enough.
bool EnoughSpace(const QString& folder, int64_t needed, bool* pKnown)
{
    uint64_t freeBytes = 0;
    *pKnown = CPlayHelper::GetDiskFreeSpaceW(folder, &freeBytes);
    return *pKnown && freeBytes > static_cast<uint64_t>(needed);
}

QString LanguageText(const char* key, const QString& defaultText)
{
    QString text;
    CLanguageParser::FindString(key, text, defaultText);
    return text;
}

}  // namespace

// ---- snapshots (GUI thread) ---------------------------------------------------------------------

int CPlayWnd::Capture(int nPicType, const QString& folder)
{
    // A stopped window is refused without any on-screen text, which leaves an earlier text in
    // place.
    if (!IsPlayingOrPaused())
        return kCaptureFailed;
    QString path;
    const int result = CapPic(nPicType, folder, &path);
    switch (result) {
        case kCaptureSaved:
            m_osd.Set(
                LanguageText("IDS_MainWnd_CaptureSuccess", "Capture succeeded.") + " : " + path,
                path);
            break;
        case kCaptureNoSpace:
            m_osd.Set(LanguageText("IDS_Global_DiskNotEnough", "No enough space."));
            break;
        case kCaptureNotWritten:
            m_osd.Set(LanguageText("IDS_TrimovaDlg_WriteFileFail", "Failed to write the file."));
            break;
        default:
            m_osd.Set(LanguageText("IDS_MainWnd_CaptureFail", "Capture failed."));
            break;
    }
    // The text is drawn with a picture, and a paused window gets no new one by itself.
    if (m_nPlayState == STATE_PAUSED)
        RefreshPlayEx(0);
    m_osd.StartHideTimer();
    return result;
}

int CPlayWnd::CapPic(int nPicType, const QString& folder, QString* pOutPath)
{
    if (!GetPictureSize(&m_nCapWidth, &m_nCapHeight)) {
        qDebug() << "CapOnePic fail 1";
        return kCaptureFailed;
    }
    if (m_nCapWidth <= 0 || m_nCapHeight <= 0) {
        qDebug() << "CapOnePic fail 2";
        return kCaptureFailed;
    }
    const int64_t needed = SnapshotBytes(m_nCapWidth, m_nCapHeight);
    // The folder is made first, so the first picture into a new folder asks its own disk.
    const QString nativeFolder = QDir::toNativeSeparators(folder);
    QDir().mkpath(nativeFolder);
    bool known = false;
    if (!EnoughSpace(nativeFolder, needed, &known)) {
        qDebug() << "CapOnePic fail 1";
        // Both cases end here before a file name is reserved, so no file is left behind.
        return known ? kCaptureNoSpace : kCaptureFailed;
    }
    const QString wanted =
        CaptureFileName::Make(nativeFolder, nPicType, m_nSubWndIndex, QDateTime::currentDateTime());
    if (m_bFisheyeFile) {
        // Here the layer writes the file itself, so the name must be reserved before the capture.
        // Later code uses the reserved path and not the wanted one.
        const QString path = CaptureFileName::Reserve(wanted);
        if (path.isEmpty())
            return kCaptureNotWritten;
        if (Kntr4_SR_Capture(m_lPort, nPicType, QFile::encodeName(path).constData()) == 0) {
            LogLayerFailure(m_lPort, "CPlayWnd::CapPic() Kntr4_SR_Capture");
            // A failed capture must not leave the reserved file in the folder.
            QFile::remove(path);
            return kCaptureFailed;
        }
        if (pOutPath != nullptr)
            *pOutPath = path;
        return kCaptureSaved;
    }
    // The buffer is kept between snapshots and only grows: one made for 10,368,000 bytes also
    // serves a picture that needs 2,027,520.
    if (m_nCapBufSize < needed)
        m_pCapBuf.reset();
    if (!m_pCapBuf) {
        // With nothrow, a request that cannot be met gives null and ends as a failed capture
        // instead of an exception.
        m_pCapBuf.reset(new (std::nothrow) unsigned char[static_cast<size_t>(needed)]);
        if (!m_pCapBuf) {
            qDebug() << "CapOnePic fail 4";
            return kCaptureFailed;
        }
        m_nCapBufSize = needed;
    }
    // The buffer is sized for the worst case, and the encoder reports here how much it used. Only
    // that many bytes go to the file.
    uint32_t written = 0;
    const bool bmp = nPicType == 0;
    const int encoded =
        bmp ? Kntr4_GetBMP(m_lPort, m_pCapBuf.get(), static_cast<uint32_t>(needed), &written)
            : Kntr4_GetJPEG(m_lPort, m_pCapBuf.get(), static_cast<uint32_t>(needed), &written);
    if (encoded == 0) {
        qDebug().noquote() << QString::asprintf(
            bmp ? "CPlayWnd::CapPic() Kntr4_GetBMP() FAIL dwErr=%u"
                : "CPlayWnd::CapPic() Kntr4_GetJPEG() FAIL dwErr=%u",
            Kntr4_GetLastError(m_lPort));
        return kCaptureFailed;
    }
    // Reserved only after encoding has succeeded, so the failure paths above have no file to
    // remove.
    const QString path = CaptureFileName::Reserve(wanted);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return kCaptureNotWritten;
    // A short write or a failed flush marks the picture as cut. Without the flush, data could
    // still sit in Qt's buffer and the disk's error would show too late.
    const bool whole = file.write(reinterpret_cast<const char*>(m_pCapBuf.get()), written) ==
                           static_cast<qint64>(written) &&
                       file.flush();
    // Closing comes before the test of error(), so an error met while closing is seen too.
    file.close();
    // A picture the disk cut short is no picture: the part written goes.
    if (!whole || file.error() != QFileDevice::NoError) {
        qDebug() << "CapOnePic fail 5" << path << file.errorString();
        QFile::remove(path);
        return kCaptureNotWritten;
    }
    if (pOutPath != nullptr)
        *pOutPath = path;
    return kCaptureSaved;
}

// ---- continuous capture -------------------------------------------------------------------------

bool CPlayWnd::SetConCapThread(CConCapThread* pWorker)
{
    // Only the pointer is kept, and nothing here deletes the worker. While it is null,
    // PostConCapData refuses every frame.
    m_pConCapThread = pWorker;
    return true;
}

bool CPlayWnd::IsConCapturing() const
{
    return m_bConCapturing;
}

void CPlayWnd::ShowCaptureText(const char* key, const QString& defaultText)
{
    m_osd.Set(LanguageText(key, defaultText));
    if (m_nPlayState == STATE_PAUSED)
        RefreshPlayEx(0);
    m_osd.StartHideTimer();
}

// The counterpart of ShowCaptureText for the display thread. The refresh is posted and the hide
// timer is asked for by signal, since a Qt timer has to be started on its object's own thread.
void CPlayWnd::ShowConCapTextFromLibrary(const char* key, const QString& defaultText)
{
    m_osd.Set(LanguageText(key, defaultText));
    m_poster.Post([this] {
        if (m_nPlayState == STATE_PAUSED)
            RefreshPlayEx(0);
    });
    emit Sig_DelayDisplayInfoTimer(true);
}

bool CPlayWnd::StartConCapPic(bool bStart, int nMode, int nInterval, int nMaxCount,
                              const QString& folder, int nPicType)
{
    // These checks also hold for a stop, so the caller must pass valid settings and a folder then
    // as well.
    if ((nMode != 0 && nMode != 1) || (nPicType != 0 && nPicType != 1) || nInterval < 0 ||
        nMaxCount < 1 || folder.isEmpty() || !IsPlayingOrPaused())
        return false;
    if (bStart) {
        // Made before the first free-space question, which then asks the folder's own disk.
        QDir().mkpath(QDir::toNativeSeparators(folder));
        {
            // PostConCapData reads these fields on the display thread under the same mutex, so it
            // cannot meet a half-changed set.
            std::lock_guard<std::mutex> lock(m_conCapMutex);
            m_nConCapMode = nMode;
            // In mode 0 the interval is in seconds and capped, so 100,000 becomes 86,400. In mode
            // 1 it counts pictures and stays as given.
            m_nConCapInterval = nMode == 0 ? std::min(nInterval, kMaxConCapGapSeconds) : nInterval;
            m_nConCapMaxCount = nMaxCount;
            m_strConCapFolder = QDir::toNativeSeparators(folder);
            m_nConCapPicType = nPicType;
            m_nConCapCount = 0;
            // -1 means that nothing has been taken in this run, which lets the first picture
            // through without waiting for an interval.
            m_nConCapFrameCounter = -1;
            m_nConCapLastStamp = 0;
        }
        // Raised only after the settings are complete, because from here on the display thread may
        // act on them.
        m_bConCapturing = true;
        ShowCaptureText("IDS_MainWnd_ConCapWarningDiskSpace",
                        "Continuous capturing,please note the disk space!");
    } else {
        m_bConCapturing = false;
        ShowCaptureText("IDS_MainWnd_ConCapCompleted", "Continuous shooting completed.");
    }
    return true;
}

bool CPlayWnd::PostConCapData(const DisplayFrameInfo* pFrame)
{
    // An I420 picture takes one and a half bytes a pixel, so 1920 x 1080 must come as exactly
    // 3,110,400 bytes. A buffer of another size, padded rows for instance, is refused.
    if (m_pConCapThread == nullptr || pFrame == nullptr || pFrame->pBuf == nullptr ||
        pFrame->nBufSize <= 0 || pFrame->nWidth <= 0 || pFrame->nHeight <= 0 ||
        pFrame->nType != KNTR4_T_I420 ||
        static_cast<int64_t>(pFrame->nBufSize) !=
            static_cast<int64_t>(pFrame->nWidth) * pFrame->nHeight * 3 / 2)
        return false;
    std::lock_guard<std::mutex> lock(m_conCapMutex);
    // The run may have been stopped between the test in DisplayCallBack and taking the lock.
    if (!m_bConCapturing)
        return false;
    // The end is noticed on the frame after the last one taken: with a maximum of 3, the third is
    // queued and the next usable frame closes the run.
    if (m_nConCapCount >= m_nConCapMaxCount) {
        m_bConCapturing = false;
        ShowConCapTextFromLibrary("IDS_MainWnd_ConCapCompleted", "Continuous shooting completed.");
        emit Sig_UpdateCtrlStatus();
        return true;
    }
    bool known = false;
    if (!EnoughSpace(m_strConCapFolder, static_cast<int64_t>(pFrame->nWidth) * pFrame->nHeight * 4,
                     &known)) {
        // If the disk gives no answer only this frame is skipped and the run goes on. A disk known
        // to be too full ends it.
        if (!known) {
            qDebug() << "CPlayWnd::PostConCapData GetDiskFreeSpace fail";
            return false;
        }
        m_bConCapturing = false;
        ShowConCapTextFromLibrary("IDS_Global_DiskNotEnough", "No enough space.");
        emit Sig_UpdateCtrlStatus();
        return false;
    }
    if (m_nConCapMode == 0) {
        // Stamps count milliseconds. With an interval of 2 and the last stamp at 10,000, a frame
        // at 11,960 is skipped and one at 12,000 is taken. The absolute value keeps this working
        // when stamps run backward.
        const int64_t gap = std::llabs(static_cast<int64_t>(pFrame->nStamp) - m_nConCapLastStamp);
        if (m_nConCapFrameCounter != -1 && gap < static_cast<int64_t>(m_nConCapInterval) * 1000)
            return false;
    } else if (m_nConCapFrameCounter != -1 && m_nConCapFrameCounter < m_nConCapInterval) {
        // With an interval of 3 the counter goes from 1 to 2 to 3 over two skipped frames, and the
        // next one is taken: every third picture. Intervals 0 and 1 take each picture.
        ++m_nConCapFrameCounter;
        return false;
    }
    const QString path = CaptureFileName::Make(m_strConCapFolder, m_nConCapPicType, m_nSubWndIndex,
                                               QDateTime::currentDateTime());
    m_pConCapThread->AddNode(pFrame, path, m_nConCapPicType, m_nSubWndIndex);
    ++m_nConCapCount;
    // Counts the picture just queued, and also ends the "nothing taken yet" state that both modes
    // test.
    m_nConCapFrameCounter = 1;
    m_nConCapLastStamp = pFrame->nStamp;
    return true;
}

bool CPlayWnd::OnConCapPicFail()
{
    if (m_pConCapThread == nullptr)
        return false;
    // Stopped before the queue is emptied, so that frames arriving from now on do not fill it
    // again.
    m_bConCapturing = false;
    m_pConCapThread->DelNodeByWndIndex(m_nSubWndIndex);
    ShowCaptureText("IDS_MainWnd_CaptureFail", "Capture failed.");
    emit Sig_UpdateCtrlStatus();
    return true;
}
