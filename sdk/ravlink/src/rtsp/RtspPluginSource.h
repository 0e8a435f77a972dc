// Pulls an RTSP stream through the RTSP client plug-in: the plug-in delivers the SDP text (kind 0)
// and whole RTP packets (kinds 1 and 2) on its own thread, and its messages 1 and 2. The plug-in's
// open runs on an opener thread so that the host's bound on the whole open holds even when the
// plug-in waits longer; an open given up on is closed by that thread when it ends (the thread is
// then adopted, so that it is joined before the process exits). A watcher thread
// reports message 2 when nothing arrives for the silence limit, which the plug-in does not detect.
// The plug-in reports every end as message 1 with its reason: a closed connection goes to the host
// as message 2, the lost stream. The reason it gives for a failed open refines the result code and
// never reaches the host.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CallbackGate.h"
#include "RvlStream.h"
#include "StreamSource.h"
#include "rtsp/GorvikPlugin.h"

namespace ravlink {

class RtspPluginSource : public StreamSource,
                         public std::enable_shared_from_this<RtspPluginSource> {
public:
    RtspPluginSource(int32_t id, const std::string& url, std::shared_ptr<CallbackGate> gate,
                     std::string pluginPath);
    ~RtspPluginSource() override;

    int32_t Open(const SessionSettings& settings) override;
    void Close() override;

private:
    static void OnData(int32_t id, int32_t kind, void* data, int32_t length, void* user);
    static void OnMessage(int32_t id, int32_t kind, char* text, int32_t length, void* user);

    void FillParam(const SessionSettings& settings);
    void RunOpen();
    void WatchSilence(std::chrono::milliseconds limit);
    // Closes and destroys the plug-in's stream and gives up the plug-in.
    void ReleaseStream();

    const std::string m_pluginPath;
    const std::shared_ptr<CallbackGate> m_gate;
    std::vector<char> m_url;  // the plug-in cuts credentials out of it in place
    char m_appName[8] = "Ravlink";
    StreamParam m_param{};  // at one address while the plug-in's stream lives
    std::shared_ptr<GorvikPlugin> m_plugin;
    INetStream* m_stream = nullptr;

    std::mutex m_mutex;  // guards the members below
    std::condition_variable m_opened;
    bool m_opening = false;
    bool m_closed = false;
    int32_t m_openResult = GORVIK_OK;
    std::string m_openFailure;  // the reason the plug-in gave for a failed open
    std::thread m_opener;
    const std::shared_ptr<std::atomic<bool>> m_openerDone =
        std::make_shared<std::atomic<bool>>(false);
    std::condition_variable m_wake;  // wakes the watcher on close and on the stream's end
    std::thread m_watcher;
    std::atomic<bool> m_ended{false};  // the plug-in reported the end; silence means nothing now
    std::atomic<std::chrono::steady_clock::rep> m_lastData{0};
};

}  // namespace ravlink
