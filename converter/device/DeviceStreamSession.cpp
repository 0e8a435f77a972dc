/*
 * Logs in to a device and probes, previews or records one channel. The Begin functions run the
 * blocking steps on a single worker thread, whose answer returns through a queued signal; a
 * request number tells a current answer from a cancelled one. Stream data enters at
 * RealDataCallBack: the header opens the engine, and later blocks are kept until the conversion
 * has started. m_waitMutex guards cancelling and waiting, m_mutex the engine and the recording's
 * state, m_answerMutex the worker's answer. During a recording a timer polls for failure and
 * silence.
 */
#include "DeviceStreamSession.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "ConvertEngine.h"
#include "ConvertFailure.h"
#include "ConvertUtils.h"
#include "OutputPathClaim.h"
#include "Pamiro.h"
#include "RecordField.h"
#include "StreamOutputNaming.h"
#include "SurfaceRelay.h"
#include "pamiro/ResolutionTable.h"

namespace {

constexpr int kMaxPort = 65535;
constexpr int kWatchdogMaxIntervalMs = 1000;
constexpr int kWatchdogMinIntervalMs = 50;

// Only differences of this value have a meaning; a steady clock is not moved by changes of the
// system time.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The target description of a task, from the engine's codes for the task's indices.
MEDIA_INFO TargetMediaInfo(const ConvertEngine& engine, const MEDIA_PARA& target)
{
    MEDIA_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.dwSysFormat = engine.GetTargetFormatCode();
    info.dwHasVideo = 1;
    info.dwHasAudio = engine.GetTargetAudioCode() != 0 ? 1 : 0;
    info.dwVideoCodec = engine.GetTargetVideoCode();
    info.dwVideoBitRate = target.nVideoBitRate;
    info.fVideoFrameRate = target.fFrameRate;
    // Clamped to the 16-bit field: 70000 becomes 65535 instead of wrapping round to 4464.
    info.wVideoWidth = static_cast<uint16_t>(std::clamp(target.nWidth, 0, 0xFFFF));
    info.wVideoHeight = static_cast<uint16_t>(std::clamp(target.nHeight, 0, 0xFFFF));
    info.dwAudioCodec = engine.GetTargetAudioCode();
    // The target sound is always described as mono with 16 bits, whatever the source has.
    info.wAudioChannels = 1;
    info.wBitsPerSample = 16;
    info.dwSampleRate = target.nSampleRate;
    info.dwAudioBitRate = target.nAudioBitRate;
    return info;
}

// What the stream carries, as the conversion layer's live input takes it.
int32_t DataKindOf(const MEDIA_INFO& source)
{
    // -1 without video, 0 for video with sound, 1 for video alone.
    if (source.dwVideoCodec == 0) {
        return -1;
    }
    return source.dwAudioCodec != 0 ? 0 : 1;
}

}  // namespace

DeviceStreamSession::DeviceStreamSession(QObject* parent)
    : QObject(parent),
      m_pEngine(std::make_unique<ConvertEngine>()),
      m_pRelay(std::make_unique<SurfaceRelay>()),
      m_silenceClock(&SteadyMs)
{
    // Lets a probe travel as a signal argument through queued connections.
    qRegisterMetaType<DeviceProbe>("DeviceProbe");
    PAMIRO_Init();
    m_pWatchdog = new QTimer(this);
    connect(m_pWatchdog, &QTimer::timeout, this, &DeviceStreamSession::OnWatchdogTick);
    // The worker emits this signal, and its slot joins the worker. Queued, the slot runs in the
    // session's own thread; called directly, the worker would try to join itself.
    connect(this, &DeviceStreamSession::SigWorkerAnswered, this,
            &DeviceStreamSession::OnWorkerAnswered, Qt::QueuedConnection);
    SetDeadStreamMs(kDeadStreamMs);
}

// The order matters: cancel first, or the join could wait out a login or the header wait; release
// the device only after the join, since the worker uses the same handles; drop the engine before
// the library is cleaned up.
DeviceStreamSession::~DeviceStreamSession()
{
    CancelWorker();
    m_pRelay->Detach();
    // Cancelled, the worker leaves its device step at once.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_bWorkerRunning = false;
    m_pWatchdog->stop();
    m_bConverting = false;
    ReleaseDevice();
    m_pEngine.reset();
    PAMIRO_Cleanup();
}

// ---- device side ----------------------------------------------------------------------------

bool DeviceStreamSession::Login(const char* address, const char* user, const char* password,
                                int port)
{
    // A session still open is ended first, so one object holds at most one login.
    Close();
    SetHeaderReceived(false);
    m_nDeviceError = 0;
    m_bHeaderTimedOut = false;
    // A port the device cannot have is refused, never wrapped into another port.
    if (address == nullptr || user == nullptr || password == nullptr || port < 1 ||
        port > kMaxPort) {
        return false;
    }
    {
        // Testing the cancel and setting the flag under one lock leaves no gap: CancelWorker
        // either comes first and the login is skipped, or it sees the flag and cancels the login.
        std::lock_guard<std::mutex> lock(m_waitMutex);
        if (m_bCancel) {
            return false;
        }
        m_bInLogin = true;
    }
    // Called without the lock, which CancelWorker needs to interrupt it.
    const int32_t userId =
        PAMIRO_Login(address, static_cast<uint16_t>(port), user, password, &m_loginInfo);
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_bInLogin = false;
    }
    m_lUserID = userId;
    if (userId < 0) {
        // Kept at once, before another library call can replace the last error.
        m_nDeviceError = PAMIRO_GetLastError();
    }
    return userId >= 0;
}

// May be called at any time: -1 marks the absence of a login, so a second call does nothing.
void DeviceStreamSession::Logout()
{
    if (m_lUserID >= 0) {
        PAMIRO_Logout(m_lUserID);
    }
    m_lUserID = -1;
}

void DeviceStreamSession::StopRealPlay()
{
    if (m_lRealHandle >= 0) {
        PAMIRO_StopRealPlay(m_lRealHandle);
    }
    m_lRealHandle = -1;
}

// The stream goes before the login it was opened with.
void DeviceStreamSession::Close()
{
    StopRealPlay();
    Logout();
}

bool DeviceStreamSession::StartRealPlayWith(int channel, int linkMode, media::VideoSurface* surface,
                                            bool withData)
{
    if (m_lUserID < 0) {
        return false;
    }
    StopRealPlay();
    {
        // The same handshake as in Login; here CancelWorker ends the open by logging out.
        std::lock_guard<std::mutex> lock(m_waitMutex);
        if (m_bCancel) {
            return false;
        }
        m_bInOpen = true;
    }
    char noMulticast[] = "";
    // For a preview both the callback and its user pointer are null: the library draws on the
    // surface and no block reaches this class.
    PAMIRO_CLIENT_INFO client{channel, linkMode, surface, noMulticast};
    const int32_t handle = PAMIRO_RealPlay_V30(
        m_lUserID, &client, withData ? &RealDataCallBack : nullptr, withData ? this : nullptr, 0);
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_bInOpen = false;
    }
    m_lRealHandle = handle;
    if (handle < 0) {
        m_nDeviceError = PAMIRO_GetLastError();
    }
    return handle >= 0;
}

bool DeviceStreamSession::StartRealPlay(int channel, int linkMode)
{
    return StartRealPlayWith(channel, linkMode, nullptr, true);
}

bool DeviceStreamSession::StartRealPlayNoData(int channel, int linkMode,
                                              media::VideoSurface* surface)
{
    return StartRealPlayWith(channel, linkMode, surface, false);
}

bool DeviceStreamSession::GetChannelResolution(int channel, int* width, int* height)
{
    if (width == nullptr || height == nullptr) {
        return false;
    }
    uint8_t resolution[PAMIRO_RESOLUTION_CFG_SIZE] = {};
    uint8_t standard[PAMIRO_VIDEO_STANDARD_CFG_SIZE] = {};
    uint32_t returned = 0;
    // The size code can depend on the video standard, so both answers are needed. If either fails
    // the size is set to 0 x 0.
    if (PAMIRO_GetDVRConfig(m_lUserID, PAMIRO_GET_RESOLUTION_CFG, channel, resolution,
                            sizeof(resolution), &returned) == 0 ||
        PAMIRO_GetDVRConfig(m_lUserID, PAMIRO_GET_VIDEO_STANDARD_CFG, channel, standard,
                            sizeof(standard), &returned) == 0) {
        *width = 0;
        *height = 0;
        return false;
    }
    int32_t videoStandard = 0;
    // Copied by bytes, since a position inside a byte buffer need not be aligned for an int.
    std::memcpy(&videoStandard, standard + PAMIRO_VIDEO_STANDARD_OFFSET, sizeof(videoStandard));
    // A size that depends on an unknown standard leaves width and height as they were.
    pamiro::SizeOfResolutionCode(resolution[PAMIRO_RESOLUTION_CODE_OFFSET], videoStandard, *width,
                                 *height);
    return true;
}

void DeviceStreamSession::RealDataCallBack(int32_t /*realHandle*/, uint32_t dataType,
                                           const uint8_t* data, uint32_t length, void* user)
{
    auto* self = static_cast<DeviceStreamSession*>(user);
    if (self == nullptr || data == nullptr || length == 0) {
        return;
    }
    // Any block that is not empty, the header included, counts as a sign of life for the watchdog.
    self->TouchLastData();
    // Only the first accepted header opens the engine. A refused one leaves the flag unset, so a
    // later header is tried again; a header after an accepted one goes on as ordinary data.
    if (dataType == PAMIRO_DATA_HEADER && !self->IsHeaderReceived()) {
        if (self->OnSystemHeader(data, length)) {
            self->SetHeaderReceived(true);
        }
        return;
    }
    self->InputData(data, length);
}

// ---- media side -----------------------------------------------------------------------------

void DeviceStreamSession::SetHeaderReceived(bool received)
{
    {
        // Changed under the mutex that the waiter tests it with; otherwise the notification could
        // fall between its test and its sleep and be lost.
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_bHeaderReceived = received;
    }
    m_headerArrived.notify_all();
}

// Ends at the header, at a cancel or after `ms`. Only the last sets m_bHeaderTimedOut, so a
// cancelled start is not reported as a silent device.
bool DeviceStreamSession::WaitForHeader(int ms)
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    // The condition is tested before sleeping, so a header that arrived before this call is not
    // missed.
    m_headerArrived.wait_for(lock, std::chrono::milliseconds(ms),
                             [this] { return m_bHeaderReceived.load() || m_bCancel.load(); });
    m_bHeaderTimedOut = !m_bHeaderReceived.load() && !m_bCancel.load();
    return m_bHeaderReceived.load() && !m_bCancel.load();
}

// Opens the engine with the header and reads the source's parameters from it. On each way out
// m_bHandleOpen matches whether the handle exists.
bool DeviceStreamSession::OnSystemHeader(const uint8_t* header, uint32_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bHandleOpen = m_pEngine->CreateHandle();
    if (!m_bHandleOpen) {
        return false;
    }
    SOURCE_SESSION_INFO session{1, length, header};
    MEDIA_INFO source;
    std::memset(&source, 0, sizeof(source));
    if (!m_pEngine->SetSourceSessionInfo(&session) || !m_pEngine->GetSourceMediaInfo(&source)) {
        // The handle is given up again so that another header can start afresh.
        m_pEngine->DestroyHandle();
        m_bHandleOpen = false;
        return false;
    }
    m_stSrcMedia = source;
    m_nDataKind = DataKindOf(source);
    if (!m_bConverting) {
        // A probe wanted the media parameters only.
        m_pEngine->DestroyHandle();
        m_bHandleOpen = false;
    }
    return true;
}

void DeviceStreamSession::GetSourceMediaInfo(MEDIA_INFO* out) const
{
    if (out != nullptr) {
        std::lock_guard<std::mutex> lock(m_mutex);
        *out = m_stSrcMedia;
    }
}

// Detect calls this before it asks for the source's indices and names. Like the getters below it
// takes the lock, because the stream callback uses the same engine.
void DeviceStreamSession::ParseSourceMediaInfo()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pEngine->ParseSourceMediaInfo();
}

int DeviceStreamSession::GetSourceFormatIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pEngine->GetSourceFormatIndex();
}

int DeviceStreamSession::GetSourceVideoIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pEngine->GetSourceVideoIndex();
}

int DeviceStreamSession::GetSourceAudioIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pEngine->GetSourceAudioIndex();
}

QString DeviceStreamSession::GetSourceFormatName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pEngine->GetSourceFormatName();
}

QString DeviceStreamSession::GetSourceVideoName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pEngine->GetSourceVideoName();
}

QString DeviceStreamSession::GetSourceAudioName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pEngine->GetSourceAudioName();
}

void DeviceStreamSession::InputData(const uint8_t* data, uint32_t length)
{
    // A probe's blocks are dropped here without taking the lock.
    if (!m_bConverting) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bStarted) {
        // The first blocks after the header carry the stream map and the first key picture, and
        // they come while the worker still opens the conversion: without them the recording
        // would begin inside a group, its pictures undecodable and its sound unnamed until the
        // next key picture.
        if (m_bHandleOpen) {
            m_earlyBlocks.Keep(data, length);
        }
        return;
    }
    // After a refusal the conversion has failed, which the watchdog's poll reports.
    if (!m_bInputRefused &&
        !m_pEngine->InputSourceData(m_nDataKind, data, static_cast<int32_t>(length))) {
        // One refusal ends the feeding for this recording; StartConvert clears the flag.
        m_bInputRefused = true;
    }
}

// The caller holds m_mutex. Blocks arriving meanwhile wait in InputData, so the kept ones go in
// first and the stream's order is preserved. After a refusal the rest is discarded.
void DeviceStreamSession::FeedEarlyBlocks()
{
    for (const EarlyBlockBuffer::Block& block : m_earlyBlocks.Blocks()) {
        if (!m_pEngine->InputSourceData(m_nDataKind, block.bytes.data(),
                                        static_cast<int32_t>(block.bytes.size()))) {
            m_bInputRefused = true;
            break;
        }
    }
    m_earlyBlocks.Clear();
}

QString DeviceStreamSession::GetTargetExtension(int formatIndex) const
{
    return ConvertEngine::GetTargetExtension(formatIndex);
}

// ---- conversion side ------------------------------------------------------------------------

bool DeviceStreamSession::LoginAs(const STREAM_ITEM_INFO& task)
{
    return Login(RecordField(task.szIpAddress).constData(),
                 RecordField(task.szUserName).constData(), RecordField(task.szPassword).constData(),
                 task.nPort);
}

bool DeviceStreamSession::StartConvert(const STREAM_ITEM_INFO& task)
{
    // Set before the login: it makes OnSystemHeader leave the handle open and InputData keep the
    // early blocks.
    m_bConverting = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStarted = false;
        m_bInputRefused = false;
        m_earlyBlocks.Clear();
        m_strOutputPath.clear();
        m_strFailureCause.clear();
    }
    m_nFailure = 0;
    // A cancel asked during the login plays nothing.
    if (!LoginAs(task) || m_bCancel || !StartRealPlay(task.nChannel, task.nStreamType) ||
        !WaitForHeader(m_nHeaderWaitMs)) {
        // Nothing is closed here. ReleaseDevice does that, from StopConvert, the destructor or the
        // answer of a cancelled worker.
        return false;
    }
    // Runs without the lock, so blocks that arrive during the hook are still kept.
    if (m_beforeConversionStart) {
        m_beforeConversionStart();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return StartConversionLocked(task);
}

// The caller holds m_mutex. Claims an output path, starts the engine on it and feeds the blocks
// kept so far.
bool DeviceStreamSession::StartConversionLocked(const STREAM_ITEM_INFO& task)
{
    const QString taskPath = QString::fromUtf8(RecordField(task.szDstPath));
    // m_bConverting is tested again because a stop may have cleared it while the worker waited for
    // the header.
    if (!m_bHandleOpen || !m_bConverting || taskPath.isEmpty()) {
        return false;
    }
    const MEDIA_PARA& target = task.stDstPara;
    // The indices go first, since TargetMediaInfo reads the codes that belong to them.
    m_pEngine->SetTargetFormatIndex(target.nFormat);
    m_pEngine->SetTargetVideoIndex(target.nVideoType);
    m_pEngine->SetTargetAudioIndex(target.nAudioType);
    MEDIA_INFO info = TargetMediaInfo(*m_pEngine, target);
    if (!m_pEngine->SetTargetMediaInfo(&info) || !m_pEngine->SetFileSwitch(task.nPackageSize)) {
        return false;
    }
    const QString folder = GetFileDir(taskPath);
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
    }
    // Another recording of this device may have started in the same second.
    const QString path =
        ClaimStreamRecordingPath(taskPath, m_clock(), GetTargetExtension(target.nFormat));
    if (path.isEmpty()) {
        // The engine has not been started at this point and has no failure to report, so the code
        // is set here.
        m_nFailure = TVX_ERR_OPEN_TARGET;
        return false;
    }
    if (!m_pEngine->Start(nullptr, path.toUtf8().constData())) {
        // Read before the claim is released, so that it still describes the failed start.
        const LayerFailure failure = LastLayerFailure();
        m_nFailure = failure.code;
        m_strFailureCause = failure.cause;
        ReleaseEmptyClaim(path);
        return false;
    }
    m_strOutputPath = path;
    m_bStarted = true;
    FeedEarlyBlocks();
    return true;
}

// Ends a recording or a start still under way. The cancel makes a running worker's answer stale,
// so no SigConvertStarted follows.
void DeviceStreamSession::StopConvert()
{
    CancelWorker();
    m_pWatchdog->stop();
    m_bConverting = false;
    // A running worker may still be using the login and the engine; OnWorkerAnswered then releases
    // them after the join.
    if (!m_bWorkerRunning) {
        ReleaseDevice();
    }
}

// Brings the session back to its idle state. It can be called repeatedly, as each step first
// checks whether there is something to end.
void DeviceStreamSession::ReleaseDevice()
{
    // The device session ends first: once its stream has stopped no block can wait on the lock
    // while the conversion is finalised.
    Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bHandleOpen) {
        m_pEngine->Stop();
        m_pEngine->DestroyHandle();
        m_bHandleOpen = false;
    }
    m_earlyBlocks.Clear();
    // A recording that never received a block leaves no empty file behind.
    if (m_bStarted) {
        ReleaseEmptyClaim(m_strOutputPath);
    }
    m_bStarted = false;
}

QString DeviceStreamSession::GetOutputPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strOutputPath;
}

// Blocks through login, stream and header, so it runs on the worker. The outcome is set before
// each further step, so it names the last stage reached: a stream that opens but sends no header
// ends as PROBE_NO_HEADER.
DeviceProbe DeviceStreamSession::Detect(const STREAM_ITEM_INFO& task)
{
    DeviceProbe probe;
    if (!LoginAs(task)) {
        return probe;
    }
    probe.nOutcome = DeviceProbe::PROBE_NO_STREAM;
    if (!m_bCancel && StartRealPlay(task.nChannel, task.nStreamType)) {
        probe.nOutcome = DeviceProbe::PROBE_NO_HEADER;
        if (WaitForHeader(m_nHeaderWaitMs)) {
            probe.nOutcome = DeviceProbe::PROBE_DETECTED;
            ParseSourceMediaInfo();
            MEDIA_INFO media;
            GetSourceMediaInfo(&media);
            MEDIA_PARA& source = probe.stSource;
            source.nFormat = GetSourceFormatIndex();
            source.nVideoType = GetSourceVideoIndex();
            source.nAudioType = GetSourceAudioIndex();
            source.nWidth = media.wVideoWidth;
            source.nHeight = media.wVideoHeight;
            source.nVideoBitRate = media.dwVideoBitRate;
            source.fFrameRate = media.fVideoFrameRate;
            source.nChannels = media.wAudioChannels;
            source.nSampleRate = media.dwSampleRate;
            source.nAudioBitRate = media.dwAudioBitRate;
            // Some headers carry no picture size; the device is then asked, which needs the login
            // and so comes before Close.
            if (source.nWidth == 0 || source.nHeight == 0) {
                GetChannelResolution(task.nChannel, &source.nWidth, &source.nHeight);
            }
            probe.strFormatName = GetSourceFormatName();
            probe.strVideoName = GetSourceVideoName();
            probe.strAudioName = GetSourceAudioName();
        }
    }
    // Whatever the probe found, it leaves no session open on the device.
    Close();
    return probe;
}

// ---- asynchronous forms ---------------------------------------------------------------------

void DeviceStreamSession::BeginStartConvert(const STREAM_ITEM_INFO& task)
{
    // The outer function runs on the worker and the one it returns in the session's thread. The
    // task is captured by value because the worker outlives this call.
    RunOnWorker([this, task] {
        const bool started = StartConvert(task);
        return [this, started] {
            if (started) {
                // Silence is counted from here, not from the last block before the start was
                // reported. The timer is started in this function because it belongs to the
                // session's thread.
                m_llLastDataMs = m_silenceClock();
                m_pWatchdog->start();
            }
            emit SigConvertStarted(started);
        };
    });
}

void DeviceStreamSession::BeginDetect(const STREAM_ITEM_INFO& task)
{
    RunOnWorker([this, task] {
        const DeviceProbe probe = Detect(task);
        return [this, probe] { emit SigDetectFinished(probe); };
    });
}

void DeviceStreamSession::BeginStartPreview(const STREAM_ITEM_INFO& task,
                                            media::VideoSurface* surface)
{
    // The stream draws through the relay, which a stop detaches at once.
    m_pRelay->Attach(surface);
    RunOnWorker([this, task] {
        const bool started = LoginAs(task) && !m_bCancel &&
                             StartRealPlayNoData(task.nChannel, task.nStreamType, m_pRelay.get());
        if (!started) {
            // A failed preview leaves no login behind.
            Close();
        }
        return [this, started] { emit SigPreviewStarted(started); };
    });
}

void DeviceStreamSession::StopPreview()
{
    CancelWorker();
    m_pRelay->Detach();
    if (!m_bWorkerRunning) {
        ReleaseDevice();
    }
}

void DeviceStreamSession::Dispose()
{
    CancelWorker();
    m_pRelay->Detach();
    m_pWatchdog->stop();
    m_bConverting = false;
    if (!m_bWorkerRunning) {
        // Nothing of the session may be used after this line.
        delete this;
        return;
    }
    // The worker's answer deletes the session. Should the event loop end first, the application
    // takes it along, and its destructor waits for the cancelled worker.
    m_bDisposed = true;
    if (QCoreApplication* application = QCoreApplication::instance()) {
        setParent(application);
    }
}

void DeviceSessionDisposer::operator()(DeviceStreamSession* session) const
{
    if (session != nullptr) {
        session->Dispose();
    }
}

// One worker runs at a time and only the newest request waits. If B and then C are asked while A
// runs, B is dropped; A is request 1, C gets 5 after the cancels have raised the number too, and
// A's answer no longer matches.
void DeviceStreamSession::RunOnWorker(WorkerJob job)
{
    CancelWorker();
    const uint64_t request = ++m_nRequest;
    m_bBusy = true;
    if (m_bWorkerRunning) {
        m_pendingJob = std::move(job);
        m_nPendingRequest = request;
        return;
    }
    LaunchWorker(request, std::move(job));
}

void DeviceStreamSession::LaunchWorker(uint64_t request, WorkerJob job)
{
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        // Cleared only here, when the previous worker has been joined, so an old worker cannot
        // miss its cancel.
        m_bCancel = false;
    }
    m_bWorkerRunning = true;
    // Assigning to a std::thread that is still joinable would end the program; OnWorkerAnswered
    // joins before the next launch.
    m_worker = std::thread([this, request, job = std::move(job)] {
        std::function<void()> answer = job();
        {
            std::lock_guard<std::mutex> lock(m_answerMutex);
            m_answer = std::move(answer);
            m_nAnswerRequest = request;
        }
        emit SigWorkerAnswered();
    });
}

void DeviceStreamSession::OnWorkerAnswered()
{
    // The signal was the worker's last step: the join returns at once.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_bWorkerRunning = false;
    std::function<void()> answer;
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> lock(m_answerMutex);
        // Each cancel and each new request raises m_nRequest, so only the answer of the latest
        // request matches.
        cancelled = m_nAnswerRequest != m_nRequest;
        answer = std::move(m_answer);
        m_answer = nullptr;
    }
    if (!cancelled) {
        m_bBusy = false;
        if (answer) {
            // Called without the lock and with the flags already cleared, because a slot may begin
            // the next request at once. No member is used afterwards.
            answer();
        }
        return;
    }
    // A cancelled start may have logged in, played or opened the conversion before it saw the
    // cancel.
    m_bConverting = false;
    ReleaseDevice();
    if (m_bDisposed) {
        // Deferred, because this runs in a slot of the object itself.
        deleteLater();
        return;
    }
    if (m_pendingJob) {
        LaunchWorker(m_nPendingRequest, std::move(m_pendingJob));
        m_pendingJob = nullptr;
    }
}

// Drops the waiting job and interrupts the worker wherever it blocks: login, stream open or header
// wait. It does not wait for the worker to end.
void DeviceStreamSession::CancelWorker()
{
    m_pendingJob = nullptr;
    if (!m_bWorkerRunning) {
        return;
    }
    int32_t openingFor = -1;
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_bCancel = true;
        // Under the lock: the login cannot end and a later one begin in between.
        if (m_bInLogin) {
            PAMIRO_CancelLogin(&m_loginInfo);
        }
        if (m_bInOpen) {
            openingFor = m_lUserID;
        }
    }
    // Wakes WaitForHeader, which then returns false without counting a timeout.
    m_headerArrived.notify_all();
    // The logout ends the stream open under way; the worker then finds its login gone.
    if (openingFor >= 0) {
        PAMIRO_Logout(openingFor);
    }
    // Makes the answer still to come stale, even if the worker had already finished its job.
    ++m_nRequest;
    m_bBusy = false;
}

// ---- watchdog -------------------------------------------------------------------------------

void DeviceStreamSession::SetDeadStreamMs(int ms)
{
    m_nDeadStreamMs = ms;
    // Four checks per limit, held between 50 and 1000 ms: a limit of 1000 is checked every 250 ms,
    // 10000 every 1000 ms, and 100 every 50 ms.
    m_pWatchdog->setInterval(std::clamp(ms / 4, kWatchdogMinIntervalMs, kWatchdogMaxIntervalMs));
}

void DeviceStreamSession::SetEarlyBlockBytes(size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_earlyBlocks.SetBound(bytes);
}

void DeviceStreamSession::TouchLastData()
{
    m_llLastDataMs = m_silenceClock();
}

QString DeviceStreamSession::FailureCause() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strFailureCause;
}

// Returns 0 while all is well or nothing is recording. The progress is asked only to learn whether
// the conversion has failed; its value is not used.
uint32_t DeviceStreamSession::PollFailure()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bStarted) {
        return 0;
    }
    float progress = 0.0f;
    if (!m_pEngine->GetProgress(&progress)) {
        const LayerFailure failure = LastLayerFailure();
        m_strFailureCause = failure.cause;
        // A failure without a code still gets one, since 0 means no failure to the caller.
        return failure.code != 0 ? failure.code : TVX_ERR_WRITE;
    }
    // A refused block without a failed conversion: the layer no longer takes the stream.
    return m_bInputRefused ? TVX_ERR_STATE : 0;
}

// Failure is tested before silence, so a recording that has both is reported with its cause. The
// timer stops before either signal, so each is sent once; the recording itself stays open until
// the owner stops it.
void DeviceStreamSession::OnWatchdogTick()
{
    if (const uint32_t failure = PollFailure(); failure != 0) {
        m_nFailure = failure;
        m_pWatchdog->stop();
        emit SigConvertFailed();
        return;
    }
    // Silence is noticed up to one timer interval after the limit has passed.
    if (m_silenceClock() - m_llLastDataMs.load() < m_nDeadStreamMs) {
        return;
    }
    m_pWatchdog->stop();
    emit SigStreamDead();
}
