/*
 * Holds the settings of one conversion handle and runs each conversion on a worker thread. The
 * setters store their values under m_mutex, and Start copies them into a JobSettings, so a change
 * made during a run reaches only the next one. A target, and for live input a source header, must
 * be set before Start. A file source is opened and prepared on the caller's thread, while a live
 * one is opened on the worker from the queue that InputSourceData fills. The worker reports its
 * result through Finished, which the getters then read, and Stop joins it.
 */
#include "Converter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ConversionJob.h"
#include "LayerCodes.h"
#include "LibraryFailure.h"
#include "input/MediaDescription.h"
#include "input/SourceOpener.h"
#include "media/MediaHeaderReader.h"

namespace trevox {
namespace {

// Bounds the length a caller may pass to SetDecryptKey; the key found within it must also fit
// media::MAX_USER_KEY_BYTES.
constexpr size_t kKeyBytes = 32;
constexpr int64_t kMegabyte = int64_t{1024} * 1024;

// Live input opens its output only once the first blocks have come; whether the target can be
// written at all is known at the start, where the caller learns it. A file this test creates is
// removed again, so a stream that never delivers leaves nothing behind.
bool TargetWritable(const char* target)
{
    // O_EXCL makes success mean that this call created the file, so the unlink below cannot remove
    // one that was there before.
    int fd = open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
        unlink(target);
        return true;
    }
    // Only an existing file deserves the second try; a missing directory or a refused permission
    // is final.
    if (errno != EEXIST) {
        return false;
    }
    // Opened without O_TRUNC, so the test leaves the existing content as it is.
    fd = open(target, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

}  // namespace

Converter::~Converter()
{
    // The worker uses this object's members, and destroying a joinable std::thread would terminate
    // the process, so it is joined first.
    Stop();
}

uint32_t Converter::GetFileInfo(const char* path, MEDIA_INFO* info)
{
    if (path == nullptr || info == nullptr) {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    MediaHeader header;
    // RTP files are described from their own header and do not go through OpenFileSource.
    if (ReadFileHeader(path, header) && header.systemFormat == SYSTEM_RTP) {
        return DescribeRtpFile(path, header, *info) ? 0 : TVX_ERR_UNSUPPORTED_SOURCE;
    }
    OpenedSource opened;
    const uint32_t error = OpenFileSource(path, opened);
    if (error != 0) {
        return error;
    }
    DescribeSource(opened, *info);
    return 0;
}

uint32_t Converter::GetSourceMediaInfo(MEDIA_INFO* info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (info == nullptr) {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    if (!m_haveHeader) {
        return TVX_ERR_STATE;
    }
    // Fields the header does not supply read as 0.
    std::memset(info, 0, sizeof(*info));
    info->dwSysFormat = m_liveHeader.systemFormat;
    info->dwHasVideo = m_liveHeader.videoCodec != 0;
    info->dwVideoCodec = m_liveHeader.videoCodec;
    info->dwHasAudio = m_liveHeader.audioCodec != 0;
    info->dwAudioCodec = m_liveHeader.audioCodec;
    info->wAudioChannels = m_liveHeader.audioChannels;
    info->wBitsPerSample = m_liveHeader.audioBitsPerSample;
    info->dwSampleRate = static_cast<int32_t>(m_liveHeader.audioSampleRate);
    info->dwAudioBitRate = static_cast<int32_t>(m_liveHeader.audioBitRate);
    return 0;
}

uint32_t Converter::SetSourceSessionInfo(int32_t type, const SOURCE_SESSION_INFO* session)
{
    MediaHeader header;
    // The checks run left to right, so the session is known to be non-null before its fields are
    // read. Parsing into a local leaves the former header in place when this one is refused.
    if (type != 1 || session == nullptr || session->dwType != 1 || session->pHeader == nullptr ||
        !media::ReadMediaHeader(session->pHeader, session->dwHeaderLen, header)) {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_liveHeader = header;
    m_haveHeader = true;
    return 0;
}

uint32_t Converter::SetTargetMediaInfo(const MEDIA_INFO* info)
{
    if (info == nullptr) {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    // The audio code counts only when the caller says there is audio; a leftover code beside
    // dwHasAudio 0 neither refuses the target nor gets stored.
    const int32_t audio = info->dwHasAudio != 0 ? info->dwAudioCodec : 0;
    if (info->dwHasVideo == 0 || !IsWritable(info->dwSysFormat, info->dwVideoCodec, audio)) {
        return TVX_ERR_UNSUPPORTED_TARGET;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_target = *info;
    m_target.dwAudioCodec = audio;
    m_haveTarget = true;
    return 0;
}

uint32_t Converter::SetDecryptKey(int32_t type, const char* key, int32_t length)
{
    // A negative length has to be refused before the cast, which would turn it into a huge size.
    if (type != 1 || key == nullptr || length < 0 || static_cast<size_t>(length) > kKeyBytes) {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    // The key ends at its first zero byte or at the given length, whichever comes first: "abc"
    // passed with length 32 gives 3 bytes.
    const size_t used = strnlen(key, static_cast<size_t>(length));
    if (used > media::MAX_USER_KEY_BYTES) {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_key.assign(key, key + used);
    return 0;
}

uint32_t Converter::SetFileSwitch(int32_t type, int32_t sizeMB)
{
    if (type != 1 || sizeMB < 0) {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The 64-bit factor widens the product, so no int32_t size overflows it; 2 gives 2097152
    // bytes.
    m_switchBytes = sizeMB * kMegabyte;
    return 0;
}

// Runs on the worker as its last step. An error outranks a requested stop, and only State::Done
// sets the progress to 1. A live conversion ended by Stop counts as Done, since Stop closes its
// queue without requesting a stop.
void Converter::Finished(uint32_t error, int64_t writtenMs)
{
    bool byItself = false;
    // Library failures are noted per thread, so this must be taken on the worker that met them.
    const std::string cause = CauseOf(TakeLibraryFailure());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = error;
        m_cause = error != 0 ? cause : std::string();
        m_writtenMs = writtenMs;
        if (error != 0) {
            m_state = State::Failed;
        } else if (m_control.StopRequested()) {
            m_state = State::Stopped;
        } else {
            m_state = State::Done;
            m_progress = 1.0f;
        }
        byItself = !m_stopAsked;
    }
    // m_mutex is released by now, so the listener may call the getters. It must not call
    // SetEndCallBack, which needs the mutex held here, nor Stop, which would have the worker join
    // itself.
    std::lock_guard<std::mutex> lock(m_endMutex);
    if (byItself && m_ended != nullptr) {
        m_ended(m_endHandle, m_endUser);
    }
}

uint32_t Converter::SetEndCallBack(TVX_EndCallBack ended, TVX_HANDLE handle, void* user)
{
    std::lock_guard<std::mutex> lock(m_endMutex);
    m_ended = ended;
    m_endHandle = handle;
    m_endUser = user;
    return 0;
}

uint32_t Converter::Start(const char* source, const char* target)
{
    if (target == nullptr || *target == '\0') {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    // A joinable worker may have ended by itself already; only one still in State::Running refuses
    // the start.
    if (m_worker.joinable()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == State::Running) {
            return TVX_ERR_STATE;
        }
    }
    // Joins a worker that has ended, because assigning to a joinable std::thread terminates the
    // process. It also raises the stop flags, so they are cleared only after it.
    Stop();
    JobSettings settings;
    MediaHeader liveHeader;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_haveTarget || (source == nullptr && !m_haveHeader)) {
            return TVX_ERR_STATE;
        }
        settings.target = m_target;
        settings.targetPath = target;
        settings.key = m_key;
        settings.switchBytes = source == nullptr ? m_switchBytes : 0;
        settings.live = source == nullptr;
        liveHeader = m_liveHeader;
    }
    m_control.Reset();
    m_stopAsked = false;
    m_progress = 0.0f;
    std::unique_ptr<ConversionJob> job;
    // Opening and preparing a file here lets Start itself return the error, before any worker
    // exists.
    if (source != nullptr) {
        OpenedSource opened;
        uint32_t error = OpenFileSource(source, opened);
        if (error == 0) {
            job = std::make_unique<ConversionJob>(std::move(opened), settings);
            error = job->Prepare();
        }
        if (error != 0) {
            return error;
        }
    }
    if (source == nullptr && !TargetWritable(target)) {
        return TVX_ERR_OPEN_TARGET;
    }
    // The null queue of a file conversion is also how Stop tells it from live input.
    auto queue = source == nullptr ? std::make_shared<LiveByteQueue>() : nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue = queue;
        // Set before the thread starts: the feeder may push as soon as Start returns, and a quick
        // Finished is not overwritten by Running.
        m_state = State::Running;
        m_error = 0;
        m_cause.clear();
        m_writtenMs = 0;
    }
    // The worker owns the job; it is mutable because the live branch assigns to it.
    m_worker = std::thread([this, job = std::move(job), queue, liveHeader, settings]() mutable {
        if (!job) {
            // A live stream is opened here: its first blocks arrive after the start.
            OpenedSource opened;
            uint32_t error =
                OpenLiveSource(std::make_unique<SharedLiveReader>(queue), liveHeader, opened);
            if (error == 0) {
                job = std::make_unique<ConversionJob>(std::move(opened), settings);
                error = job->Prepare();
            }
            if (error != 0) {
                Finished(m_control.StopRequested() ? 0 : error, 0);
                return;
            }
        }
        const uint32_t error = job->Run(m_control, m_progress);
        Finished(error, job->WrittenMs());
    });
    return 0;
}

uint32_t Converter::InputSourceData(int32_t kind, const uint8_t* data, int32_t length)
{
    // The kind is only checked for its range; blocks of each kind enter the queue alike.
    if (data == nullptr || length <= 0 || kind < -1 || kind > 1) {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    std::shared_ptr<LiveByteQueue> queue;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state != State::Running || !m_queue) {
            return TVX_ERR_STATE;
        }
        // The copied pointer keeps the queue alive and lets Push run without holding m_mutex.
        queue = m_queue;
    }
    return queue->Push(data, static_cast<size_t>(length)) ? 0 : TVX_ERR_STATE;
}

uint32_t Converter::GetProgress(float* progress)
{
    if (progress == nullptr) {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    *progress = m_progress;
    // The progress is filled in even when the result is the failed conversion's error.
    return m_state == State::Failed ? m_error : 0;
}

std::string Converter::FailureCause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cause;
}

uint32_t Converter::GetWrittenLength(int64_t* ms)
{
    if (ms == nullptr) {
        return TVX_ERR_INVALID_ARGUMENT;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Failed and stopped conversions report a length too.
    if (m_state == State::Running || m_state == State::Idle) {
        return TVX_ERR_STATE;
    }
    *ms = m_writtenMs;
    return 0;
}

uint32_t Converter::Pause(bool pause)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::Running) {
        return TVX_ERR_STATE;
    }
    m_control.SetPaused(pause);
    return 0;
}

uint32_t Converter::Stop()
{
    // Set before the worker is told to end, so that Finished does not report this end to the
    // listener.
    m_stopAsked = true;
    std::shared_ptr<LiveByteQueue> queue;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        queue = m_queue;
    }
    if (queue) {
        // Live input ends where the feeder stopped: what is queued is still converted, then the
        // output is finalised.
        queue->Close();
        // A paused job would not drain the queue, and the join below would keep waiting.
        m_control.SetPaused(false);
    } else {
        m_control.RequestStop();
    }
    // m_mutex must not be held here, since Finished takes it before the worker can end.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    return 0;
}

}  // namespace trevox
