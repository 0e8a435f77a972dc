// Starts the gst-rtsp-server peer program on 127.0.0.1 and stops it: closing its standard input
// ends it; it is killed when it does not end in time.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testpeer {

class GstRtspPeerProcess {
public:
    // args: the peer's options ("--seconds", "3", ...). Port() is 0 when it did not start.
    explicit GstRtspPeerProcess(const std::vector<std::string>& args);
    ~GstRtspPeerProcess();
    GstRtspPeerProcess(const GstRtspPeerProcess&) = delete;
    GstRtspPeerProcess& operator=(const GstRtspPeerProcess&) = delete;

    int Port() const { return m_port; }
    // Ends the server at once, as a crash or a power cut would: no BYE, no TEARDOWN answer.
    void Kill();
    // Stops the server (SIGSTOP) as a camera that hangs would: its connections stay open and
    // silent. The destructor or Kill ends it.
    void Hang();
    std::string Url(const std::string& credentials = "") const;

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
    bool m_hung = false;
};

}  // namespace testpeer
