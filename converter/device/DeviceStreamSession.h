// One device login, live stream and conversion engine: logs into a recorder over the device layer
// (PAMIRO_), pulls one channel, learns the stream's media from its header block and, while a
// conversion runs, feeds every block into the engine on the device layer's thread. Owned by the
// stream task table, the device page or the main window's preview, and driven from its owner's
// (GUI) thread. The slow steps (login, real play, the wait for the header) run on the session's
// own worker thread and answer by signal on the owner's thread; a watchdog on the time of the last
// block reports a stream that has died while converting, and polls the conversion's progress for a
// failure after its start (a full disk, an output that went away). A stop never waits for the
// device: it cancels the worker's login or stream open, and a worker still connecting ends in the
// background, after which the session closes what it left open and runs the request that came
// meanwhile. An owner lets a session go through DeviceSessionPtr, which never waits for the worker
// either.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include "ConvertTaskRecords.h"
#include "DeviceSessionPtr.h"
#include "EarlyBlockBuffer.h"
#include "Pamiro.h"
#include "Trevox.h"

class ConvertEngine;
class SurfaceRelay;
class QTimer;

namespace media {
class VideoSurface;
}

// What a device probe found: whether the device took the login, whether it played the channel,
// whether a header came, and the source parameters the header (and the channel's configuration)
// gave.
struct DeviceProbe {
    enum Outcome {
        PROBE_OFFLINE = 0,    // the login was refused or the device cannot be reached
        PROBE_NO_STREAM = 1,  // logged in, but the channel's stream was refused
        PROBE_NO_HEADER = 2,  // the stream started, but no header came in time
        PROBE_DETECTED = 3,   // the header came: the fields below are filled
    };
    int nOutcome = PROBE_OFFLINE;
    MEDIA_PARA stSource{};  // indices and figures as a task record holds them
    QString strFormatName;
    QString strVideoName;
    QString strAudioName;
};
Q_DECLARE_METATYPE(DeviceProbe)

class DeviceStreamSession : public QObject {
    Q_OBJECT

public:
    static constexpr int kHeaderWaitMs = 8000;
    // A stream silent this long is lost, as the player takes a network stream silent for 5 s.
    static constexpr int kDeadStreamMs = 5000;
    // Several seconds of a high-rate stream, kept while a conversion is being started: more than
    // 3 s at 40 Mbit/s, and 256 MiB for 16 device tasks starting at once.
    static constexpr size_t kEarlyBlockBytes = size_t{16} * 1024 * 1024;

    explicit DeviceStreamSession(QObject* parent = nullptr);
    // Owners hold a session through DeviceSessionPtr. The destructor itself waits for a worker
    // still running (cancelled, it ends within moments): a session deleted directly, or one
    // whose worker outlived the event loop and goes with the application.
    ~DeviceStreamSession() override;
    DeviceStreamSession(const DeviceStreamSession&) = delete;
    DeviceStreamSession& operator=(const DeviceStreamSession&) = delete;

    // ---- device side (blocking; the owner's thread or the session's worker) ----
    // Closes first and clears the header flag; refuses a port outside 1..65535.
    bool Login(const char* address, const char* user, const char* password, int port);
    void Logout();
    void StopRealPlay();
    // Stops the real play, then logs out.
    void Close();
    // The stream with the data callback, so its header and blocks reach this session.
    bool StartRealPlay(int channel, int linkMode);
    // The stream shown on `surface` by the device layer itself; no data reaches this session.
    bool StartRealPlayNoData(int channel, int linkMode, media::VideoSurface* surface);
    bool IsLoggedIn() const { return m_lUserID >= 0; }
    bool IsPlaying() const { return m_lRealHandle >= 0; }
    // The channel's picture size from its configuration; false (both 0) when it cannot be read.
    bool GetChannelResolution(int channel, int* width, int* height);

    static void RealDataCallBack(int32_t realHandle, uint32_t dataType, const uint8_t* data,
                                 uint32_t length, void* user);

    // ---- media side ----
    bool IsHeaderReceived() const { return m_bHeaderReceived.load(); }
    void SetHeaderReceived(bool received);
    // Waits up to `ms` for the header; false at once when a cancel was asked.
    bool WaitForHeader(int ms);
    // Opens a conversion handle on the header to learn the source; keeps it only while a
    // conversion is being started. Device layer's thread.
    bool OnSystemHeader(const uint8_t* header, uint32_t length);
    void GetSourceMediaInfo(MEDIA_INFO* out) const;
    void ParseSourceMediaInfo();
    int GetSourceFormatIndex() const;
    int GetSourceVideoIndex() const;
    int GetSourceAudioIndex() const;
    QString GetSourceFormatName() const;
    QString GetSourceVideoName() const;
    QString GetSourceAudioName() const;
    // Feeds a block into the started conversion; dropped when none runs.
    void InputData(const uint8_t* data, uint32_t length);
    QString GetTargetExtension(int formatIndex) const;

    // ---- conversion side ----
    // Runs one task to its started conversion, blocking up to the header wait. After false the
    // caller stops the conversion.
    bool StartConvert(const STREAM_ITEM_INFO& task);
    // Ends the conversion (its files stay playable) and the device session; cancels a start that
    // is still under way, whose answer then never comes, and returns at once: what that start
    // left open closes when its worker has ended.
    void StopConvert();
    // The first file of the running (or last) conversion.
    QString GetOutputPath() const;
    // The conversion layer's code of why the last start or the running conversion failed; 0
    // when it did not (a refused login or stream, a missing header).
    uint32_t FailureCode() const { return m_nFailure.load(); }
    // The conversion layer's words for the cause of that failure; empty when it has none.
    QString FailureCause() const;
    // The device layer's code of why the last login or stream was refused; 0 when neither was.
    uint32_t DeviceErrorCode() const { return m_nDeviceError.load(); }
    // The last start or probe had its stream, but the device sent no header within the wait.
    bool HeaderTimedOut() const { return m_bHeaderTimedOut.load(); }

    // Probes a device as the device page's Test does: login, real play, the header, the source
    // parameters (the picture size from the channel's configuration when the header has none),
    // and always closes again.
    DeviceProbe Detect(const STREAM_ITEM_INFO& task);

    // ---- asynchronous forms: on the worker, answered on the owner's thread ----
    // StartConvert; answers SigConvertStarted.
    void BeginStartConvert(const STREAM_ITEM_INFO& task);
    // Detect; answers SigDetectFinished.
    void BeginDetect(const STREAM_ITEM_INFO& task);
    // Logs in and shows the task's live stream on `surface` (no data reaches this session);
    // answers SigPreviewStarted. A refused start leaves nothing open on the device.
    void BeginStartPreview(const STREAM_ITEM_INFO& task, media::VideoSurface* surface);
    // Cancels a preview that is still starting and ends the one shown: no picture reaches the
    // surface once this returns, even from a stream the cancelled worker is still opening.
    void StopPreview();
    // A start or probe has not answered yet.
    bool IsBusy() const { return m_bBusy; }
    // A worker still runs, perhaps one cancelled and ending in the background.
    bool IsWorkerRunning() const { return m_bWorkerRunning; }

    // Bounds that tests shorten.
    void SetHeaderWaitMs(int ms) { m_nHeaderWaitMs = ms; }
    // The clock that names a recording by its start; before a start.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The steady clock, in milliseconds, on which the stream's silence is measured; before a
    // start, as the device layer's thread reads it with every block.
    void SetSilenceClock(std::function<int64_t()> ms) { m_silenceClock = std::move(ms); }
    void SetDeadStreamMs(int ms);
    // The most kept of what the device sends while a conversion is being started; before a start.
    void SetEarlyBlockBytes(size_t bytes);
    // Runs on the worker between the header's arrival and the conversion's start, where a test
    // holds the start while the device goes on sending.
    void SetBeforeConversionStart(std::function<void()> hook)
    {
        m_beforeConversionStart = std::move(hook);
    }

signals:
    void SigConvertStarted(bool started);
    void SigDetectFinished(const DeviceProbe& probe);
    void SigPreviewStarted(bool started);
    // No block came for the dead-stream time while converting; the watchdog then rests.
    void SigStreamDead();
    // The running conversion failed (FailureCode says why); the watchdog then rests.
    void SigConvertFailed();
    // Internal: the worker's answer is waiting; emitted on the worker, taken on the owner's
    // thread through a queued connection.
    void SigWorkerAnswered();

private:
    friend struct DeviceSessionDisposer;
    // The owner lets go: cancels the worker, stops drawing, and deletes the session now or, when
    // its worker still ends in the background, once it has ended.
    void Dispose();
    bool LoginAs(const STREAM_ITEM_INFO& task);
    bool StartRealPlayWith(int channel, int linkMode, media::VideoSurface* surface, bool withData);
    bool StartConversionLocked(const STREAM_ITEM_INFO& task);
    using WorkerJob = std::function<std::function<void()>()>;
    // Runs `job` on the worker (after the cancelled one still ending, if any); the answer it
    // returns runs on the owner's thread unless the request was cancelled meanwhile.
    void RunOnWorker(WorkerJob job);
    void LaunchWorker(uint64_t request, WorkerJob job);
    // Never waits: cancels the worker's device step and drops its answer.
    void CancelWorker();
    void OnWorkerAnswered();
    // Ends the device session and the conversion handle; owner's thread, no worker running.
    void ReleaseDevice();
    void OnWatchdogTick();
    // The conversion layer's failure code of the running conversion, 0 while it goes well.
    uint32_t PollFailure();
    void TouchLastData();
    // Feeds what came before the conversion started into it; m_mutex held.
    void FeedEarlyBlocks();

    std::atomic<int32_t> m_lUserID{-1};
    std::atomic<int32_t> m_lRealHandle{-1};
    std::atomic<bool> m_bHeaderReceived{false};
    MEDIA_INFO m_stSrcMedia{};
    std::unique_ptr<ConvertEngine> m_pEngine;
    std::atomic<int32_t> m_nDataKind{0};
    std::atomic<bool> m_bConverting{false};

    // Guards the engine and its handle between the device layer's thread, the worker and the
    // owner; m_bStarted says the handle has started, so blocks may go in.
    mutable std::mutex m_mutex;
    QString m_strFailureCause;  // under m_mutex
    bool m_bHandleOpen = false;
    bool m_bStarted = false;
    bool m_bInputRefused = false;
    // What came after the header while the conversion was being started, fed in first.
    EarlyBlockBuffer m_earlyBlocks{kEarlyBlockBytes};
    QString m_strOutputPath;
    std::atomic<uint32_t> m_nFailure{0};
    std::atomic<uint32_t> m_nDeviceError{0};
    std::atomic<bool> m_bHeaderTimedOut{false};

    // Guards the cancel flag and the device step the worker is inside, so that a cancel reaches
    // exactly the login or stream open under way.
    std::mutex m_waitMutex;
    std::condition_variable m_headerArrived;
    std::atomic<bool> m_bCancel{false};
    bool m_bInLogin = false;
    bool m_bInOpen = false;
    PAMIRO_DEVICE_INFO m_loginInfo{};  // names the worker's login for its cancel
    int m_nHeaderWaitMs = kHeaderWaitMs;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };

    std::unique_ptr<SurfaceRelay> m_pRelay;  // what the preview's stream draws into
    std::thread m_worker;
    bool m_bWorkerRunning = false;
    bool m_bDisposed = false;
    bool m_bBusy = false;
    // The request that came while a cancelled worker was still ending.
    WorkerJob m_pendingJob;
    uint64_t m_nPendingRequest = 0;
    // Counts the asynchronous requests: an answer whose request was cancelled is dropped.
    uint64_t m_nRequest = 0;
    std::mutex m_answerMutex;
    std::function<void()> m_answer;
    uint64_t m_nAnswerRequest = 0;

    QTimer* m_pWatchdog = nullptr;
    int m_nDeadStreamMs = kDeadStreamMs;
    std::function<int64_t()> m_silenceClock;
    std::function<void()> m_beforeConversionStart;
    std::atomic<int64_t> m_llLastDataMs{0};
};
