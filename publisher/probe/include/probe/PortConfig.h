// The three TCP ports of the stream server, process-wide. Start-up picks free ports and sets them;
// the server, the URL builders, the task table and the dialogs read them, from any thread.
#pragma once

#include <atomic>

namespace mediaprobe {

class PortConfig {
public:
    // The one instance, made at the first call; null only when memory is exhausted (a later
    // call tries again).
    static PortConfig* instance();

    int GetRtspPort() const { return m_rtspPort.load(); }
    int GetHttpPort() const { return m_httpPort.load(); }
    int GetRtmpPort() const { return m_rtmpPort.load(); }
    void SetRtspPort(int port) { m_rtspPort.store(port); }
    void SetHttpPort(int port) { m_httpPort.store(port); }
    void SetRtmpPort(int port) { m_rtmpPort.store(port); }

private:
    PortConfig() = default;

    std::atomic<int> m_rtspPort{554};
    std::atomic<int> m_httpPort{8554};  // HLS
    std::atomic<int> m_rtmpPort{1935};
};

}  // namespace mediaprobe
