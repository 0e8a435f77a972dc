/*
 * Runs one plug-in stream with two helper threads, an opener and a silence watcher. Open takes a
 * plug-in lease, creates the stream and waits for the opener's result up to a deadline, then
 * starts the watcher; data and messages go from the plug-in's callbacks to the gate. Close may
 * come at any point, and m_opening and m_closed, both changed under m_mutex, decide whether Close
 * or the opener releases the stream. Each helper thread holds a shared_ptr to the source, so the
 * source must be owned by one before Open.
 */
#include "RtspPluginSource.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "ExitGuard.h"
#include "Ravlink.h"
#include "ResultMapping.h"
#include "ThreadJoin.h"

namespace ravlink {

namespace {
// Set while the plug-in's thread is inside one of our callbacks: closing from there must not wait
// for that thread.
thread_local bool t_inPluginCallback = false;

// The destructor clears the flag on every way out of a callback, the early returns of OnMessage
// included.
struct PluginCallbackScope {
    PluginCallbackScope() { t_inPluginCallback = true; }
    ~PluginCallbackScope() { t_inPluginCallback = false; }
};
}  // namespace

RtspPluginSource::RtspPluginSource(int32_t id, const std::string& url,
                                   std::shared_ptr<CallbackGate> gate, std::string pluginPath)
    : m_pluginPath(std::move(pluginPath)), m_gate(std::move(gate)), m_url(url.begin(), url.end())
{
    // The plug-in gets the URL as a plain char pointer, so the buffer must carry its own
    // terminator.
    m_url.push_back('\0');
    m_param.nId = id;
}

RtspPluginSource::~RtspPluginSource()
{
    RtspPluginSource::Close();
}

void RtspPluginSource::FillParam(const SessionSettings& settings)
{
    m_param.nClosed = 1;
    m_param.nTimeout = settings.openTimeoutMs;
    m_param.uMode = static_cast<uint32_t>(settings.transmitMode);
    m_param.nTunnelPort = settings.transmitPort;  // 0 unless the mode is the HTTP tunnel
    m_param.pfnData = &RtspPluginSource::OnData;
    m_param.pfnMsg = &RtspPluginSource::OnMessage;
    m_param.pDataUser = this;
    m_param.pMsgUser = this;
    m_param.szAppName = m_appName;
    m_param.szUrl = m_url.data();
    m_param.fScale = 1.0f;
}

int32_t RtspPluginSource::Open(const SessionSettings& settings)
{
    // Taken before the plug-in is loaded, so loading and creating count against the bound: with a
    // timeout of 5000 ms of which they use 300, the wait below has 4700 left.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.openTimeoutMs);
    int32_t error = RVL_OK;
    std::shared_ptr<GorvikPlugin> plugin = GorvikPlugin::Acquire(m_pluginPath, &error);
    if (!plugin)
        return error;
    ArmExitGuard();
    std::unique_lock<std::mutex> lock(m_mutex);
    // Close came first; the local lease is given up on return and no stream is created.
    if (m_closed)
        return RVL_ERR_CONNECT;
    m_plugin = std::move(plugin);
    FillParam(settings);
    const int32_t created = m_plugin->Create(&m_param, &m_stream);
    if (created != GORVIK_OK || m_stream == nullptr) {
        m_stream = nullptr;
        return created != GORVIK_OK ? RvlErrorFromGorvik(created) : RVL_ERR_CONNECT;
    }
    m_opening = true;
    // The done flag is a shared object of its own, so whoever adopts the thread can read it after
    // the source is gone.
    m_opener = std::thread([self = shared_from_this(), done = m_openerDone] {
        self->RunOpen();
        *done = true;
    });
    // On a timeout m_opening stays true, which tells a later Close that the opener still uses the
    // stream. The wait gives up the mutex, which RunOpen needs to store its result.
    if (!m_opened.wait_until(lock, deadline, [this] { return !m_opening || m_closed; }))
        return RVL_ERR_TIMEOUT;
    if (m_closed)
        return RVL_ERR_CONNECT;
    if (m_openResult != GORVIK_OK)
        return RvlErrorFromGorvikOpen(m_openResult, m_openFailure);
    // Silence is counted from the successful open; the initial 0 could otherwise look like a limit
    // long past.
    m_lastData = std::chrono::steady_clock::now().time_since_epoch().count();
    m_watcher = std::thread([self = shared_from_this(), limit = settings.silenceLimitMs] {
        self->WatchSilence(std::chrono::milliseconds(limit));
    });
    return RVL_OK;
}

void RtspPluginSource::WatchSilence(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_closed && !m_ended) {
        // OnData only moves m_lastData and does not wake this thread, so the deadline is worked
        // out anew after each sleep. With a limit of 10 s and data at 100 s it sleeps until 110;
        // if more came at 107, it then sleeps until 117.
        const Clock::time_point deadline = Clock::time_point(Clock::duration(m_lastData)) + limit;
        if (Clock::now() >= deadline) {
            // Close takes the same mutex, so a Close made from inside the message would deadlock
            // if it were still held.
            lock.unlock();
            m_gate->Message(STREAM_CLOSE, RVL_LOST_SILENT);
            return;
        }
        m_wake.wait_until(lock, deadline);
    }
}

void RtspPluginSource::RunOpen()
{
    // Called without the mutex, because OnMessage locks it to store the reason of a failed open.
    const int32_t result = m_stream->Open();
    bool givenUp = false;
    {
        // Clearing m_opening and reading m_closed under one lock leaves exactly one side to
        // release the stream: Close if it finds the open ended, this thread if Close came before.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openResult = result;
        m_opening = false;
        givenUp = m_closed;
    }
    m_opened.notify_all();
    if (givenUp)
        ReleaseStream();
}

void RtspPluginSource::Close()
{
    std::thread opener;
    std::thread watcher;
    bool release = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        // The threads are moved out and joined after the lock is gone, since both need the mutex
        // to finish.
        opener = std::move(m_opener);
        watcher = std::move(m_watcher);
        // While the plug-in is still opening, the opener thread releases the stream when it ends.
        release = !m_opening;
    }
    m_opened.notify_all();
    m_wake.notify_all();
    // Close may be running on the watcher itself, inside its silence message, and a thread cannot
    // join itself.
    JoinUnlessCurrent(watcher);
    if (opener.joinable()) {
        // Here RunOpen has already stored its result, so the join is short; otherwise the
        // plug-in's open may block for long and the thread is handed over instead.
        if (release)
            JoinUnlessCurrent(opener);
        else
            AdoptThread(std::move(opener), m_openerDone);
    }
    if (!release)
        return;
    if (t_inPluginCallback) {
        // The plug-in cannot stop the thread we are on; finish on a thread of our own.
        auto done = std::make_shared<std::atomic<bool>>(false);
        AdoptThread(std::thread([self = shared_from_this(), done] {
                        self->ReleaseStream();
                        *done = true;
                    }),
                    done);
        return;
    }
    ReleaseStream();
}

void RtspPluginSource::ReleaseStream()
{
    // The order matters: the stream is closed, then destroyed, and only then is the lease dropped,
    // as the last lease uninitialises the plug-in. A failed Create leaves no stream, just the
    // lease.
    if (m_stream != nullptr) {
        m_stream->Close();
        m_plugin->Destroy(m_stream);
        m_stream = nullptr;
    }
    m_plugin.reset();
}

void RtspPluginSource::OnData(int32_t /*id*/, int32_t kind, void* data, int32_t length, void* user)
{
    PluginCallbackScope scope;
    auto* self = static_cast<RtspPluginSource*>(user);
    self->m_lastData = std::chrono::steady_clock::now().time_since_epoch().count();
    self->m_gate->Data(kind, data, length);
}

void RtspPluginSource::OnMessage(int32_t /*id*/, int32_t kind, char* text, int32_t /*length*/,
                                 void* user)
{
    PluginCallbackScope scope;
    auto* self = static_cast<RtspPluginSource*>(user);
    if (kind == GORVIK_MSG_OPEN_FAILED) {
        // Why the open that is about to fail failed: for the result code, not for the host.
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_openFailure = text != nullptr ? text : "";
        return;
    }
    // After an end the watcher must not report silence as well, so it is woken to see m_ended and
    // leave.
    if (kind == RVL_MSG_STREAM_END || kind == STREAM_CLOSE) {
        self->m_ended = true;
        self->m_wake.notify_all();
    }
    // The plug-in says why its session ended: only a connection that closed under a running
    // session is a lost stream; a BYE or the end of the range is the end its server announced.
    if (kind == RVL_MSG_STREAM_END && text != nullptr &&
        std::strcmp(text, GORVIK_END_CONNECTION_CLOSED) == 0) {
        self->m_gate->Message(STREAM_CLOSE, "connection lost");
        return;
    }
    self->m_gate->Message(kind, text != nullptr ? text : "");
}

}  // namespace ravlink
