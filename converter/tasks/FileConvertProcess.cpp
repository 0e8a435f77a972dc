/*
 * Runs one file conversion through ConvertEngine and sets up the playback port that the play side
 * uses. StartConvert creates a handle, fills in the target parameters and starts; StopConvert ends
 * the run and drops the handle. The layer's end report is passed on as a queued signal, while
 * progress is fetched by polling.
 */
#include "FileConvertProcess.h"

#include <cstring>

#include <QDir>

#include "ConvertEngine.h"
#include "ConvertUtils.h"

FileConvertProcess::FileConvertProcess() : QObject(nullptr)
{
    Kntr4_GetPort(&m_nPort);
    Kntr4_SetDecCallBackExMend(m_nPort, &FileConvertProcess::DecCallBack, nullptr, 0, this);
    // The decode callback emits this signal on a playback thread. The automatic connection then
    // queues the slot to this object's thread, where its timer must be started and killed.
    connect(this, &FileConvertProcess::Sig_FileDecLowFrameRate, this,
            &FileConvertProcess::On_FileDecLowFrameRate);
    m_pConvertEngine = std::make_unique<ConvertEngine>();
}

FileConvertProcess::~FileConvertProcess()
{
    // The handle goes first: no end report reaches this object once it is gone.
    m_pConvertEngine->DestroyHandle();
    // Freeing the port returns only when none of its callbacks runs any more.
    Kntr4_FreePort(m_nPort);
}

// After a false return the handle may still exist; the queue's FinishCurrentTask drops it through
// StopConvert.
bool FileConvertProcess::StartConvert(const ITEM_INFO& item)
{
    ConvertEngine& engine = *m_pConvertEngine;
    // The end callback is set before the start, since a short clip may end at once.
    if (!engine.CreateHandle() ||
        !engine.SetEndCallBack(&FileConvertProcess::ConvertEndCallBack, this)) {
        return false;
    }
    // The three indices must be set first, because the codes read below are looked up from them.
    engine.SetTargetFormatIndex(item.stDstPara.nFormat);
    engine.SetTargetVideoIndex(item.stDstPara.nVideoType);
    engine.SetTargetAudioIndex(item.stDstPara.nAudioType);

    MEDIA_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.dwSysFormat = engine.GetTargetFormatCode();
    info.dwVideoCodec = engine.GetTargetVideoCode();
    info.dwAudioCodec = engine.GetTargetAudioCode();
    info.dwHasVideo = 1;
    // An audio code of 0 means the output has no audio track.
    info.dwHasAudio = info.dwAudioCodec != 0 ? 1 : 0;
    info.dwVideoBitRate = item.stDstPara.nVideoBitRate;
    info.fVideoFrameRate = item.stDstPara.fFrameRate;
    // The fields are 16 bits wide: 1920 passes unchanged, while 65536 would become 0.
    info.wVideoWidth = static_cast<uint16_t>(item.stDstPara.nWidth & 0xFFFF);
    info.wVideoHeight = static_cast<uint16_t>(item.stDstPara.nHeight & 0xFFFF);
    info.wAudioChannels = 1;
    info.wBitsPerSample = 16;
    info.dwSampleRate = item.stDstPara.nSampleRate;
    info.dwAudioBitRate = item.stDstPara.nAudioBitRate;

    // The key field is always handed over; all zero stands for no key.
    if (engine.SetDecryptKey(item.szSecretKey, sizeof(item.szSecretKey)) != 0 ||
        !engine.SetTargetMediaInfo(&info)) {
        return false;
    }
    // The output folder is created before the start; a path without a folder part skips this.
    const QString folder = GetFileDir(QString::fromUtf8(item.szDstPath));
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
    }
    return engine.Start(item.szSrcPath, item.szDstPath);
}

void FileConvertProcess::ConvertEndCallBack(TVX_HANDLE /*handle*/, void* user)
{
    auto* self = static_cast<FileConvertProcess*>(user);
    // Queuing lets the layer's callback return at once and emits SigConvertEnded on this object's
    // thread.
    QMetaObject::invokeMethod(self, &FileConvertProcess::SigConvertEnded, Qt::QueuedConnection);
}

bool FileConvertProcess::GetConvertProgress(float* progress)
{
    return m_pConvertEngine->GetProgress(progress);
}

int64_t FileConvertProcess::GetWrittenLength()
{
    int64_t ms = 0;
    // A result of 0 can mean a failed query as well as an empty output.
    return m_pConvertEngine->GetWrittenLength(&ms) ? ms : 0;
}

bool FileConvertProcess::PauseConvert(bool pause)
{
    return m_pConvertEngine->Pause(pause ? 1 : 0);
}

bool FileConvertProcess::StopConvert()
{
    // The result is taken before the handle goes, and the handle is dropped even when stopping
    // fails.
    const bool stopped = m_pConvertEngine->Stop();
    m_pConvertEngine->DestroyHandle();
    return stopped;
}

QString FileConvertProcess::GetTargetExtension(int index) const
{
    return ConvertEngine::GetTargetExtension(index);
}

QString FileConvertProcess::GetTargetFormatName(int index) const
{
    return ConvertEngine::GetTargetFormatName(index);
}

QString FileConvertProcess::GetTargetVideoName(int index) const
{
    return ConvertEngine::GetTargetVideoName(index);
}

QString FileConvertProcess::GetTargetAudioName(int index) const
{
    return ConvertEngine::GetTargetAudioName(index);
}
